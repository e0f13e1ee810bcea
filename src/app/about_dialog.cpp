/*
 * Builds a small window of centred labels with one button and closes it without needing the user.
 * The constructor does all the work: it fills the layout, wires the button and a one-shot timer to
 * the same close slot, and starts the timer. Whichever comes first ends the dialog, and closing
 * also destroys it.
 */
#include "app/about_dialog.h"

#include "core/look_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kesta {

AboutDialog::AboutDialog(QWidget* parent, const QString& dataNote)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Electronic KESTA..."));
    // Closing deletes the dialog, so it must be created with new, and a plain pointer kept to it
    // dangles once the button or the timer has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(windowFont()); // a window of its own takes the application's font otherwise
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(28, 20, 28, 16);
    lay->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Electronic  KESTA"), this);
    QFont tf = title->font();
    tf.setPointSize(22);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    auto* version = new QLabel(QStringLiteral("Beta Version 1.3 February 1997"), this);
    version->setAlignment(Qt::AlignCenter);
    lay->addWidget(version);
    lay->addSpacing(10);
    const QString credits = QStringLiteral(
        "Estimates from the Electronic KESTA synthetic sample of commercial buildings,\n"
        "a weighted sample of 6,751 buildings calibrated to national totals.\n\n"
        "Developed by the Electronic KESTA developers.\n"
        "Questions and suggestions: the Electronic KESTA project page.");
    // An empty note adds nothing, so no blank lines trail the credits.
    auto* c = new QLabel(dataNote.isEmpty() ? credits : credits + QStringLiteral("\n\n") + dataNote,
                         this);
    c->setAlignment(Qt::AlignCenter);
    c->setWordWrap(true);
    QFont cf = c->font();
    cf.setBold(false);
    c->setFont(cf);
    lay->addWidget(c);
    lay->addSpacing(10);
    auto* cont = new QPushButton(QStringLiteral("Continue"), this);
    cont->setObjectName(QStringLiteral("Continue"));
    cont->setDefault(true);
    lay->addWidget(cont, 0, Qt::AlignCenter);
    connect(cont, &QPushButton::clicked, this, &QDialog::close);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kTimeoutMs);
    connect(m_timer, &QTimer::timeout, this, &QDialog::close);
    // The 4920 ms run from construction, not from the moment the dialog is shown.
    m_timer->start();
    // Comes last because the size hint depends on the labels and the button already being in the
    // layout.
    setFixedSize(sizeHint());
}

} // namespace kesta
