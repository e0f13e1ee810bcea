/*
 * Shows the texts of the envelope state in read-only boxes around a drawn building outline. The
 * constructor places the widgets at fixed pixel positions and fills them through sync, which has
 * to run again whenever the state changes, since the window keeps no figures of its own. Closing
 * it or pressing Escape resets that state through closeEnvelope.
 */
#include "tools/envelope_window.h"

#include "core/look_view.h"
#include "tools/envelope.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace kesta {
namespace {

// The building outline: a front wall and the roof behind it, seven lines.
const QLine kOutline[7] = {
    {150, 112, 320, 112}, {320, 112, 320, 202}, {320, 202, 150, 202}, {150, 202, 150, 112},
    {150, 112, 212, 66},  {320, 112, 382, 66},  {212, 66, 382, 66},
};
// Ends 20 pixels short of either side of the 491-pixel window, between the length box, which ends
// at y 230, and the first row of totals at 256.
const QLine kSeparator{20, 244, 471, 244};

} // namespace

EnvelopeWindow::EnvelopeWindow(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("envelope"));
    setWindowTitle(QStringLiteral("KESTA Envelope Tool"));
    setModal(false);
    setFixedSize(7365 / 15, 5820 / 15);
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("thelabel"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    QFont hf = m_heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() + 1);
    m_heading->setFont(hf);
    m_heading->setGeometry(8, 8, width() - 16, 40);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // These three sit beside the edges of kOutline they measure, so moving the drawing means
    // moving them too.
    m_stories = field("Stories", "Floors:", {40, 146, 56, 22}, {98, 146, 48, 22}, left);
    m_length = field("length", "Length:", {168, 208, 56, 22}, {226, 208, 90, 22}, left);
    m_wideness = field("wideness", "Width:", {362, 90, 48, 22}, {410, 90, 72, 22}, left);

    const char* const names[5] = {"TotalWall", "Glass", "Roof", "Volume", "ratio"};
    const char* const labels[5] = {
        "Total Wall Area:", "Percent Glass:", "Roof Area:", "Volume:", "Surface to Volume Ratio:"};
    QLineEdit** boxes[5] = {&m_wall, &m_glass, &m_roof, &m_volume, &m_ratio};
    // The three arrays are matched by index and must keep one order. The rows start at y 256, 281,
    // 306, 331 and 356; the last ends at 378, inside the height of 388.
    for (int i = 0; i < 5; ++i) {
        const int y = 256 + i * 25;
        *boxes[i] = field(names[i], labels[i], {40, y, 200, 22}, {246, y, 110, 22}, right);
    }
    sync();
}

QLineEdit* EnvelopeWindow::field(const char* name, const char* label, QRect labelRect,
                                 QRect boxRect, Qt::Alignment align) {
    auto* l = new QLabel(QLatin1String(label), this);
    l->setGeometry(labelRect);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    box->setFrame(false);
    box->setReadOnly(true);
    box->setAlignment(align);
    box->setGeometry(boxRect);
    l->setBuddy(box);
    return box;
}

void EnvelopeWindow::sync() {
    const EnvelopeState& e = m_ctx.st.envelope;
    m_heading->setText(e.thelabel);
    const std::pair<QLineEdit*, const QString*> fields[8] = {
        {m_stories, &e.Stories}, {m_length, &e.length}, {m_wideness, &e.wideness},
        {m_wall, &e.TotalWall},  {m_glass, &e.Glass},   {m_roof, &e.Roof},
        {m_volume, &e.Volume},   {m_ratio, &e.ratio}};
    // An unchanged box is left alone because setText clears the selection and moves the cursor,
    // which would disturb a user copying a figure.
    for (auto [box, text] : fields)
        if (box->text() != *text)
            box->setText(*text);
}

void EnvelopeWindow::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.drawLines(kOutline, 7);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawLine(kSeparator);
}

// The base handler is left out: QDialog's calls reject(), which would run closeEnvelope a second
// time.
void EnvelopeWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    unguarded(m_ctx, [&] { closeEnvelope(m_ctx); });
}

// Escape arrives here. QDialog::reject is not called, so this resets the state and announces the
// change but does not itself hide the dialog.
void EnvelopeWindow::reject() {
    unguarded(m_ctx, [&] { closeEnvelope(m_ctx); });
}

} // namespace kesta
