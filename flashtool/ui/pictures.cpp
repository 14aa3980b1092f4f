/*
 * Paints the small pictures with QPainter on transparent squares. DrawPicture prepares the pixmap
 * and hands its painter to one shape function, which places everything in fractions of the edge
 * length s, so one drawing serves every size. PictureIcon repeats this for four sizes and bundles
 * the results. The shape functions leave pen, brush and font changed, which does no harm because
 * each picture gets a painter of its own.
 */
#include "flashtool/ui/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace qv {

namespace {

// The order of drawing gives the depth: the body starts at 0.38 and covers the end of the upper
// sheet, which reaches 0.42, while the lower sheet is drawn last and lies over the body.
void Printer(QPainter& p, double s)
{
    p.setPen(QPen(QColor(60, 60, 70), s / 16));
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(s * 0.28, s * 0.12, s * 0.44, s * 0.3)); // paper in
    p.setBrush(QColor(90, 110, 150));
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.38, s * 0.8, s * 0.36), s * 0.06, s * 0.06);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.28, s * 0.62, s * 0.44, s * 0.26)); // paper out
    p.setBrush(QColor(120, 220, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(s * 0.74, s * 0.46, s * 0.08, s * 0.08));
}

void File(QPainter& p, double s)
{
    QPainterPath page;
    page.moveTo(s * 0.2, s * 0.08);
    page.lineTo(s * 0.62, s * 0.08);
    // The cut corner of the page: the edge runs slantwise from the top side to the right side.
    page.lineTo(s * 0.8, s * 0.26);
    page.lineTo(s * 0.8, s * 0.92);
    page.lineTo(s * 0.2, s * 0.92);
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 70), s / 16));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(QColor(40, 100, 180), s / 12));
    // Four lines of writing at heights 0.38, 0.51, 0.64 and 0.77, all above the page's lower edge
    // at 0.92.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(s * 0.3, s * (0.38 + i * 0.13)), QPointF(s * 0.7, s * (0.38 + i * 0.13)));
}

// The caller gives one colour; the outline is the same colour made darker.
void Port(QPainter& p, double s, const QColor& colour, const QString& text)
{
    p.setPen(QPen(colour.darker(150), s / 16));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.22, s * 0.88, s * 0.56), s * 0.1, s * 0.1);
    QFont f = p.font();
    // Cut down to whole pixels: an edge of 16 gives 4, and 32 gives 9. Qt wants a pixel size above
    // 0, so the edge must be at least 4.
    f.setPixelSize(static_cast<int>(s * 0.3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Centring in the whole square also centres the text in the box, whose middle is at 0.22 +
    // 0.28 = 0.5.
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text);
}

void App(QPainter& p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 70, 140));
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    // A chip with an arrow down into it: firmware going into the printer.
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(s * 0.26, s * 0.52, s * 0.48, s * 0.3));
    p.setPen(QPen(QColor(250, 200, 60), s / 16));
    // Four pins at 0.32, 0.44, 0.56 and 0.68, hanging from the chip's lower edge at 0.82.
    for (int i = 0; i < 4; ++i) {
        const double x = s * (0.32 + i * 0.12);
        p.drawLine(QPointF(x, s * 0.82), QPointF(x, s * 0.9));
    }
    // The pen is dropped again, or the arrow would get the chip's yellow as an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath arrow;
    arrow.moveTo(s * 0.42, s * 0.1);
    arrow.lineTo(s * 0.58, s * 0.1);
    arrow.lineTo(s * 0.58, s * 0.28);
    arrow.lineTo(s * 0.7, s * 0.28);
    // The tip ends at 0.46, just short of the chip's upper edge at 0.52, so a gap stays between
    // them.
    arrow.lineTo(s * 0.5, s * 0.46);
    arrow.lineTo(s * 0.3, s * 0.28);
    arrow.lineTo(s * 0.42, s * 0.28);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

// A tick on green or a cross on red; DrawPicture uses the cross for both Failed and Delete.
void Mark(QPainter& p, double s, bool ok)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ok ? QColor(40, 150, 60) : QColor(200, 40, 40));
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.setPen(QPen(Qt::white, s / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (ok) {
        // A polyline is not filled, so the brush left over from the disc does not show.
        p.drawPolyline(
            QPolygonF({QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68), QPointF(s * 0.72, s * 0.34)}));
    } else {
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
    }
}

void Folder(QPainter& p, double s)
{
    p.setPen(QPen(QColor(150, 110, 20), s / 16));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath f;
    // Tab and body are one outline, so no line separates them; closing the path draws the left
    // side.
    f.moveTo(s * 0.08, s * 0.24);
    f.lineTo(s * 0.4, s * 0.24);
    f.lineTo(s * 0.48, s * 0.34);
    f.lineTo(s * 0.92, s * 0.34);
    f.lineTo(s * 0.92, s * 0.84);
    f.lineTo(s * 0.08, s * 0.84);
    f.closeSubpath();
    p.drawPath(f);
}

void Disk(QPainter& p, double s)
{
    p.setPen(QPen(QColor(30, 50, 90), s / 16));
    p.setBrush(QColor(60, 100, 170));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), s * 0.06, s * 0.06);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.28, s * 0.12, s * 0.44, s * 0.28));
    p.setBrush(QColor(200, 200, 210));
    // Ends at 0.56 + 0.32 = 0.88, level with the lower edge of the body.
    p.drawRect(QRectF(s * 0.26, s * 0.56, s * 0.48, s * 0.32));
}

} // namespace

// A QPixmap needs the QGuiApplication to exist, so no picture can be drawn before it.
QPixmap DrawPicture(Picture picture, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    switch (picture) {
    case Picture::App: App(p, s); break;
    case Picture::Printer: Printer(p, s); break;
    case Picture::File: File(p, s); break;
    case Picture::PortSerial: Port(p, s, QColor(70, 120, 200), QStringLiteral("IO")); break;
    case Picture::PortUsb: Port(p, s, QColor(60, 150, 90), QStringLiteral("USB")); break;
    case Picture::PortNet: Port(p, s, QColor(200, 120, 40), QStringLiteral("LAN")); break;
    case Picture::Written: Mark(p, s, true); break;
    case Picture::Failed: Mark(p, s, false); break;
    case Picture::Open: Folder(p, s); break;
    case Picture::Save: Disk(p, s); break;
    case Picture::Delete: Mark(p, s, false); break;
    }
    return pm;
}

QIcon PictureIcon(Picture picture)
{
    QIcon icon;
    // Each size is drawn afresh rather than scaled, so lines stay in proportion and Qt can pick
    // the one that fits.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(DrawPicture(picture, size));
    return icon;
}

} // namespace qv
