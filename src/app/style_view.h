#pragma once
// The application's style: the platform's own, with the menu bar's overflow arrow read only
// when it is first drawn.

namespace kesta {

/// Makes the style the application's. Call once, after the QApplication and before any window.
void installShellStyle();

} // namespace kesta
