#pragma once
// The graph selector: graph-type list `Combo1` (0), fuel list `Combo2` (1), measure list
// `Combo3` (2).

#include "core/context.h"

namespace kesta {

void fillMeasureList(Context& ctx, const QString& family);
void combo1Click(Context& ctx);
void combo2Click(Context& ctx);
void combo3Click(Context& ctx);
/// Selects entry `index` of list n and runs its click handler, as a selection by the user or
/// by the program does.
void selectCombo(Context& ctx, int n, int index);
/// The rule applied after every shown set.
void redrawSelectedChart(Context& ctx);
/// All buildings when "Any Activity" is ticked, else one series per ticked activity.
void constructionDateChoice(Context& ctx);

} // namespace kesta
