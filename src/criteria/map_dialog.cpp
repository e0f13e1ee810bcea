/*
 * Draws a simplified country map with the climate zones as coloured bands and lays the region and
 * zone check boxes over it. A click travels in two steps: `toggled` stores the box's new value in
 * `ZoneMapState`, then the mouse release, or `clicked` for the keyboard, calls zoneMapReleased(),
 * which settles the group and copies it to the main window's criteria. sync() goes the other way
 * and sets the widgets from the state. Captions, places and state arrays share one index per box,
 * with 0 standing for the whole group.
 */
#include "criteria/map_dialog.h"

#include "core/look_view.h"
#include "criteria/zonemap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta {
namespace {

// A stylised map of the continental country in longitude and latitude, projected linearly.
constexpr double kLonWest = -125.0, kLatNorth = 49.6, kScaleX = 11.0, kScaleY = 14.0;
constexpr int kMapWidth = 760, kMapHeight = 486, kMarginX = 12, kMarginY = 10;

// Screen y grows downwards, so latitude is subtracted from the north edge while longitude is
// counted from the west edge: (-104.05, 37.0) lands at x = 12 + 20.95 * 11 = 242.45 and y = 10 +
// 12.6 * 14 = 186.4.
QPointF project(double lon, double lat) {
    return {kMarginX + (lon - kLonWest) * kScaleX, kMarginY + (kLatNorth - lat) * kScaleY};
}

struct LonLat {
    double lon, lat;
};

// Runs clockwise from the northwest and does not repeat its first point; paintEvent() closes the
// path.
const LonLat kOutline[] = {
    {-124.7, 48.4}, {-123.0, 49.0}, {-95.2, 49.0},  {-89.6, 48.0},  {-84.8, 46.5},  {-82.5, 45.3},
    {-82.4, 43.0},  {-83.1, 42.0},  {-79.0, 42.9},  {-76.2, 44.2},  {-74.7, 45.0},  {-71.5, 45.0},
    {-70.0, 46.7},  {-67.8, 47.1},  {-67.0, 44.8},  {-70.2, 43.6},  {-70.6, 42.6},  {-70.0, 41.7},
    {-71.9, 41.3},  {-74.0, 40.6},  {-74.0, 39.7},  {-74.9, 38.9},  {-75.5, 38.5},  {-76.0, 37.0},
    {-75.5, 35.3},  {-77.9, 33.9},  {-79.2, 33.2},  {-81.0, 31.8},  {-81.4, 30.3},  {-80.0, 26.8},
    {-80.4, 25.2},  {-81.2, 25.4},  {-82.0, 26.8},  {-82.8, 28.0},  {-83.7, 29.9},  {-85.3, 29.7},
    {-87.5, 30.3},  {-89.4, 30.2},  {-89.2, 29.1},  {-90.5, 29.1},  {-93.8, 29.7},  {-95.0, 29.2},
    {-97.2, 27.7},  {-97.4, 25.9},  {-99.5, 27.5},  {-101.4, 29.8}, {-103.2, 29.0}, {-104.7, 30.0},
    {-106.5, 31.8}, {-108.2, 31.8}, {-111.1, 31.3}, {-114.8, 32.5}, {-117.1, 32.5}, {-118.5, 34.0},
    {-120.6, 34.6}, {-121.9, 36.6}, {-122.5, 37.8}, {-123.8, 39.8}, {-124.2, 41.8}, {-124.1, 43.7},
    {-123.9, 46.2},
};

// Borders between the census regions; drawn only where they cross the land.
const LonLat kWestBorder[] = {{-104.05, 49.5}, {-104.05, 41.0}, {-102.05, 41.0}, {-102.05, 37.0},
                              {-103.0, 37.0},  {-103.0, 32.0},  {-106.6, 32.0},  {-106.5, 31.5}};
// Starts on a corner of the west border, (-102.05, 37.0), and ends at latitude 40.64 on the
// straight stretch of the northeast border, so the three lines meet. If one moves, the others must
// follow.
const LonLat kMidwestSouthBorder[] = {{-102.05, 37.0}, {-94.6, 37.0}, {-94.6, 36.5}, {-90.1, 36.5},
                                      {-90.4, 36.0},   {-89.7, 36.0}, {-89.5, 36.5}, {-89.15, 37.0},
                                      {-88.0, 37.8},   {-86.0, 38.0}, {-84.8, 39.1}, {-82.6, 38.4},
                                      {-80.52, 40.64}};
const LonLat kNortheastBorder[] = {{-80.52, 42.8}, {-80.52, 39.72}, {-75.8, 39.72},
                                   {-75.5, 39.8},  {-75.4, 39.3},   {-74.6, 38.6}};

// Southern edges of climate zones 1 to 4 from west to east, sampled at the same longitudes.
const double kBandLons[] = {-126, -121, -116, -112, -107, -104, -100,
                            -95,  -90,  -85,  -80,  -75,  -70,  -66};
// Latitudes must fall from row to row in each column, or neighbouring bands would cross. A
// longitude added without its four values would still compile and leave them at 0.
const double kBandLats[4][std::size(kBandLons)] = {
    {47.5, 46.0, 44.0, 39.5, 37.5, 42.0, 44.5, 44.0, 45.0, 44.5, 44.0, 43.5, 43.8, 45.0},
    {44.5, 42.2, 40.2, 37.8, 35.5, 38.5, 41.0, 41.5, 42.0, 41.5, 41.5, 42.0, 43.0, 44.5},
    {41.0, 38.5, 36.5, 35.0, 34.0, 36.0, 37.5, 38.0, 38.0, 38.0, 38.5, 40.0, 41.5, 43.0},
    {25.0, 25.0, 35.5, 34.5, 33.0, 33.5, 35.0, 35.0, 34.5, 33.5, 33.5, 35.0, 36.0, 36.0},
};
const QColor kZoneColours[5] = {QColor(0x8e, 0xb4, 0xe3), QColor(0xb3, 0xd8, 0xee),
                                QColor(0xc9, 0xe4, 0xb4), QColor(0xf6, 0xe3, 0x9a),
                                QColor(0xf3, 0xb0, 0x80)};

template <std::size_t N> QPainterPath polyline(const LonLat (&pts)[N]) {
    QPainterPath p(project(pts[0].lon, pts[0].lat));
    for (std::size_t i = 1; i < N; ++i)
        p.lineTo(project(pts[i].lon, pts[i].lat));
    return p;
}

// Zone z (0-4) lies between the southern edge of zone z-1 (or the top) and its own.
QPolygonF band(int z) {
    // At longitude -100, band(0) reaches from 52.0 to 44.5 and band(1) from 44.5 to 41.0, so
    // neighbours share an edge. The outer limits 52.0 and 20.0 lie beyond the land, where the clip
    // cuts them off.
    QPolygonF poly;
    const std::size_t n = std::size(kBandLons);
    for (std::size_t i = 0; i < n; ++i)
        poly << project(kBandLons[i], z == 0 ? 52.0 : kBandLats[z - 1][i]);
    // The lower edge runs back from east to west so that the points form one ring instead of a
    // crossed figure. Testing before the decrement lets the unsigned index reach 0 and stop.
    for (std::size_t i = n; i-- > 0;)
        poly << project(kBandLons[i], z == 4 ? 20.0 : kBandLats[z][i]);
    return poly;
}

struct Placement {
    int x, y;
};
const Placement kRegionPlaces[5] = {{12, 424}, {560, 70}, {330, 80}, {430, 236}, {70, 92}};
const Placement kZonePlaces[6] = {{12, 450},  {446, 372}, {446, 394},
                                  {446, 416}, {446, 438}, {446, 460}};
const char* const kRegionCaptions[5] = {"All Regions", "Northeast", "Midwest", "South", "West"};
const char* const kZoneCaptions[6] = {"All Zones",
                                      "Zone 1 < 2,000 CDD and > 7,000 HDD",
                                      "Zone 2 < 2,000 CDD and 5,500 - 7,000 HDD",
                                      "Zone 3 < 2,000 CDD and > 4,000 - 5,499 HDD",
                                      "Zone 4 < 2,000 CDD and < 4,000 HDD",
                                      "Zone 5 2,000 CDD or more and < 4,000 HDD"};

class MapPicture final : public QWidget {
public:
    explicit MapPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Image1"));
        setFixedSize(kMapWidth, kMapHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0xee, 0xf4, 0xfa));
        QPainterPath land = polyline(kOutline);
        land.closeSubpath();
        p.save();
        // Bands and borders overshoot the land and are cut by this clip. restore() lifts it before
        // the outline is drawn, which would otherwise lose the outer half of its stroke.
        p.setClipPath(land);
        p.setPen(Qt::NoPen);
        for (int z = 0; z < 5; ++z) {
            p.setBrush(kZoneColours[z]);
            p.drawPolygon(band(z));
        }
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(polyline(kWestBorder));
        p.drawPath(polyline(kMidwestSouthBorder));
        p.drawPath(polyline(kNortheastBorder));
        p.restore();
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(land);

        // Legend swatches beside the zone boxes.
        p.setPen(QPen(Qt::darkGray, 1));
        // Zone box z goes with colour z - 1, as box 0 has no swatch. For zone 1 the swatch spans x
        // 424 to 440, 6 pixels short of the box at 446.
        for (int z = 1; z <= 5; ++z) {
            p.setBrush(kZoneColours[z - 1]);
            p.drawRect(QRectF(kZonePlaces[z].x - 22, kZonePlaces[z].y + 4, 16, 12));
        }
    }
};

} // namespace

MapBox::MapBox(Context& ctx, int which, int index, const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_ctx(ctx), m_which(which), m_index(index) {
    setObjectName(QStringLiteral("%1(%2)")
                      .arg(which == 0 ? QStringLiteral("check2") : QStringLiteral("Check1"))
                      .arg(index));
    // Qt emits `toggled` before `clicked`, so the new value is in the state by the time the group
    // rule reads it.
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        unguarded(m_ctx, [&] { zoneMapToggled(m_ctx, m_which, m_index, on); });
    });
    // Serves the keyboard. A mouse click arrives here too, but mouseReleaseEvent() runs the rule
    // itself, and the flag keeps it from running twice.
    connect(this, &QCheckBox::clicked, this, [this] {
        if (m_fromMouse)
            return;
        unguarded(m_ctx, [&] { zoneMapReleased(m_ctx, m_which, m_index); });
    });
}

// The base class ignores the other buttons, which would pass the event on to the picture;
// accepting it stops it at the box.
void MapBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        QCheckBox::mousePressEvent(e);
    else
        e->accept();
}

// The rule runs after a release of any button, even when the pointer has left the box and nothing
// was toggled. The base class call comes first because it emits `toggled`, which stores the new
// value.
void MapBox::mouseReleaseEvent(QMouseEvent* e) {
    m_fromMouse = true;
    if (e->button() == Qt::LeftButton)
        QCheckBox::mouseReleaseEvent(e);
    else
        e->accept();
    m_fromMouse = false;
    unguarded(m_ctx, [&] { zoneMapReleased(m_ctx, m_which, m_index); });
}

MapDialog::MapDialog(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("zonemap"));
    setWindowTitle(QStringLiteral("Census Region and Climate Zone Selection Map"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* instruction = new QLabel(
        QStringLiteral("Click the check box(es) next to region(s) and climate zone(s) you want "
                       "to include in the new case:"),
        this);
    instruction->setObjectName(QStringLiteral("Label1"));
    instruction->setWordWrap(true);
    QFont f = instruction->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    instruction->setFont(f);
    QPalette ip = instruction->palette();
    ip.setColor(QPalette::WindowText, Qt::blue);
    instruction->setPalette(ip);

    auto* picture = new MapPicture(this);
    // The boxes sit on the map with a white ground so that they stay readable over the bands.
    QPalette bp = pal;
    // Alpha 215 of 255 lets about 16% of the map colour through. Without the autofill set below,
    // this ground would not be painted.
    bp.setColor(QPalette::Window, QColor(255, 255, 255, 215));
    auto place = [&](MapBox* b, Placement at) {
        b->setPalette(bp);
        b->setAutoFillBackground(true);
        b->adjustSize();
        b->move(at.x, at.y);
    };
    for (int i = 0; i < 5; ++i) {
        m_regions[i] = new MapBox(ctx, 0, i, QLatin1String(kRegionCaptions[i]), picture);
        place(m_regions[i], kRegionPlaces[i]);
    }
    for (int i = 0; i < 6; ++i) {
        m_zones[i] = new MapBox(ctx, 1, i, QLatin1String(kZoneCaptions[i]), picture);
        place(m_zones[i], kZonePlaces[i]);
    }

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(instruction);
    lay->addWidget(picture);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    lay->addLayout(bottom);
    // Ties the dialog to the size of its content, so the user cannot resize it; the label's fixed
    // width makes its text wrap at the map's edge.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    instruction->setFixedWidth(kMapWidth);
    sync();
}

// Null for an index outside the group; a `which` other than 0 is taken as the zones.
MapBox* MapDialog::box(int which, int index) const {
    if (which == 0)
        return index >= 0 && index < 5 ? m_regions[index] : nullptr;
    return index >= 0 && index < 6 ? m_zones[index] : nullptr;
}

// Does not call QDialog::reject(): the state is told that the dialog is closed, and nothing here
// hides the widget.
void MapDialog::reject() {
    unguarded(m_ctx, [&] { closeZoneMap(m_ctx); });
}

void MapDialog::sync() {
    const ZoneMapState& m = m_ctx.st.zonemap;
    for (int i = 0; i < 5; ++i) {
        // setChecked() would emit `toggled` and write the value back into the state being read.
        const QSignalBlocker block(m_regions[i]);
        m_regions[i]->setChecked(m.check2[i] != 0);
    }
    for (int i = 0; i < 6; ++i) {
        const QSignalBlocker block(m_zones[i]);
        m_zones[i]->setChecked(m.Check1[i] != 0);
    }
}

} // namespace kesta
