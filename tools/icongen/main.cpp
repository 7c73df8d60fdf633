// Draws the style sheet's icons. Run through tools/generate-icons.sh, which writes them to
// stylesheets/images/; the PNGs are committed so a normal build does not need this tool.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <functional>
#include <vector>

namespace {

// Edge length in pixels of every generated image. Only cross derives positions from it; the fixed
// coordinates in the other helpers assume a 48 by 48 square and do not scale if this changes.
constexpr int Size = 48;

// Tones of the dark theme: each icon comes in a normal, a lighter hover and a grey disabled
// variant.
const QColor White(245, 245, 245);
const QColor WhiteHover(206, 255, 220);
const QColor Grey(150, 150, 150);

// Colour set handed to the checkbox, radio and slider helpers. Passing Normal, Hover or Disabled
// turns one piece of drawing code into the three variants of an icon.
struct Tone
{
    QColor line;  // strokes and marks
    QColor field; // inside of boxes
    QColor light; // frames that sit on the accent colour
};

const Tone Normal{QColor(31, 163, 70), QColor(36, 36, 36), White};
const Tone Hover{QColor(92, 214, 126), QColor(48, 48, 48), WhiteHover};
const Tone Disabled{QColor(120, 120, 120), QColor(72, 72, 72), Grey};

const QColor DarkGrey(110, 110, 110);
const QColor Branch(200, 200, 200);

// Round caps and joins make the ends and corners of ticks, arrows, crosses and triangle outlines
// come out rounded instead of square.
QPen roundPen(const QColor &c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void tick(QPainter &p, const QColor &c)
{
    QPainterPath path;
    path.moveTo(13, 24.5);
    path.lineTo(21, 32.5);
    path.lineTo(35.5, 16);
    p.setPen(roundPen(c, 5.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void box(QPainter &p, const QColor &frame, const QColor &fill)
{
    // The 4-pixel stroke is centred on the rectangle's edge, which runs from 5 to 43. The outer
    // edge therefore reaches 3 and 45, leaving a 3-pixel margin inside the image.
    p.setPen(QPen(frame, 4));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(5, 5, 38, 38), 6, 6);
}

void checkBox(QPainter &p, const Tone &t, Qt::CheckState state)
{
    // Unchecked draws only the box. Checked adds the tick, and PartiallyChecked adds a filled
    // 22-pixel square centred on 24 (13 + 11).
    box(p, t.line, t.field);
    if (state == Qt::Checked) {
        tick(p, t.line);
    } else if (state == Qt::PartiallyChecked) {
        // NoPen stops the square from being stroked with the frame pen left by box, which would
        // make it larger by the pen width.
        p.setPen(Qt::NoPen);
        p.setBrush(t.line);
        p.drawRoundedRect(QRectF(13, 13, 22, 22), 3, 3);
    }
}

// For group-box titles, which sit on the accent colour: a light frame around a dark field
// keeps the box visible there.
void checkBoxWithBg(QPainter &p, const Tone &t, bool checked)
{
    // Differs from checkBox only in the frame colour: light instead of line. The tick keeps the
    // line colour.
    box(p, t.light, t.field);
    if (checked)
        tick(p, t.line);
}

void radio(QPainter &p, const Tone &t, bool on)
{
    p.setPen(QPen(t.line, 4));
    p.setBrush(t.field);
    // The ring's radius of 19, plus half the 4-pixel pen, reaches 21 from the centre, which stays
    // inside the 24-pixel half size. The inner dot of radius 10 marks the on state.
    p.drawEllipse(QPointF(24, 24), 19, 19);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.line);
        p.drawEllipse(QPointF(24, 24), 10, 10);
    }
}

void triangle(QPainter &p, const QColor &c, bool down)
{
    QPolygonF tri;
    // The down triangle points at (24,33) and the right one at (33,24). Both span 28 pixels across
    // and 16 in the pointing direction, so the open and closed branch icons match in size.
    if (down)
        tri << QPointF(10, 17) << QPointF(38, 17) << QPointF(24, 33);
    else
        tri << QPointF(17, 10) << QPointF(33, 24) << QPointF(17, 38);
    // A thin pen in the fill colour softens the triangle's corners without visibly enlarging it.
    p.setPen(roundPen(c, 2));
    p.setBrush(c);
    p.drawPolygon(tri);
}

void cross(QPainter &p, const QColor &c, qreal inset, qreal width)
{
    p.setPen(roundPen(c, width));
    // The two diagonals run from inset to Size minus inset. For example, inset 10 spans 10 to 38,
    // while inset 13 spans 13 to 35, which is why the tab crosses are smaller.
    p.drawLine(QPointF(inset, inset), QPointF(Size - inset, Size - inset));
    p.drawLine(QPointF(Size - inset, inset), QPointF(inset, Size - inset));
}

void sign(QPainter &p, const QColor &c, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A horizontal 32 by 8 bar centred on 24. The plus adds the same bar turned upright,
    // overlapping it in the middle.
    p.drawRoundedRect(QRectF(8, 20, 32, 8), 2, 2);
    if (plus)
        p.drawRoundedRect(QRectF(20, 8, 8, 32), 2, 2);
}

void downArrow(QPainter &p, const QColor &c)
{
    QPainterPath path;
    path.moveTo(10, 17);
    path.lineTo(24, 31);
    path.lineTo(38, 17);
    p.setPen(roundPen(c, 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void lock(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c, 5));
    p.setBrush(Qt::NoBrush);
    // Angles are given in sixteenths of a degree, so 0 to 180*16 is the upper half of the 20 by 24
    // ellipse. Its ends at y 17 are extended by the two short lines down into the body.
    p.drawArc(QRectF(14, 5, 20, 24), 0, 180 * 16);
    p.drawLine(QPointF(14, 17), QPointF(14, 22));
    p.drawLine(QPointF(34, 17), QPointF(34, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(8, 21, 32, 23), 4, 4);
    // keyhole punched through to the ground
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(24, 30), 3.5, 3.5);
    p.drawRect(QRectF(22.5, 30, 3, 8));
}

void sizeGrip(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Branch);
    // dots in the lower-right triangle, the usual resize affordance
    for (int row = 0; row < 4; ++row)
        for (int col = 3 - row; col < 4; ++col)
            p.drawEllipse(QPointF(9 + col * 10, 9 + row * 10), 3.5, 3.5);
}

void sliderHandle(QPainter &p, const Tone &t)
{
    // The 4-pixel rim around radius 20 reaches 22 from the centre, just inside the 24-pixel half
    // size.
    p.setPen(QPen(t.light, 4));
    p.setBrush(t.line);
    p.drawEllipse(QPointF(24, 24), 20, 20);
}

struct Icon
{
    // The name becomes the output file name once .png is appended.
    QString name;
    std::function<void(QPainter &)> draw;
};

std::vector<Icon> icons()
{
    // Icons are written in this order. A repeated name would overwrite the earlier file in the
    // output directory.
    return {
        {"branch_closed", [](QPainter &p) { triangle(p, Branch, false); }},
        {"branch_closed_disabled", [](QPainter &p) { triangle(p, DarkGrey, false); }},
        {"branch_opened", [](QPainter &p) { triangle(p, Branch, true); }},
        {"branch_opened_disabled", [](QPainter &p) { triangle(p, DarkGrey, true); }},
        {"checkbox_checked", [](QPainter &p) { checkBox(p, Normal, Qt::Checked); }},
        {"checkbox_checked_disabled", [](QPainter &p) { checkBox(p, Disabled, Qt::Checked); }},
        {"checkbox_checked_hover", [](QPainter &p) { checkBox(p, Hover, Qt::Checked); }},
        {"checkbox_checked_with_bg", [](QPainter &p) { checkBoxWithBg(p, Normal, true); }},
        {"checkbox_checked_with_bg_disabled",
         [](QPainter &p) { checkBoxWithBg(p, Disabled, true); }},
        {"checkbox_checked_with_bg_hover", [](QPainter &p) { checkBoxWithBg(p, Hover, true); }},
        {"checkbox_indeterminate", [](QPainter &p) { checkBox(p, Normal, Qt::PartiallyChecked); }},
        {"checkbox_indeterminate_disabled",
         [](QPainter &p) { checkBox(p, Disabled, Qt::PartiallyChecked); }},
        {"checkbox_indeterminate_hover",
         [](QPainter &p) { checkBox(p, Hover, Qt::PartiallyChecked); }},
        {"checkbox_unchecked", [](QPainter &p) { checkBox(p, Normal, Qt::Unchecked); }},
        {"checkbox_unchecked_disabled", [](QPainter &p) { checkBox(p, Disabled, Qt::Unchecked); }},
        {"checkbox_unchecked_hover", [](QPainter &p) { checkBox(p, Hover, Qt::Unchecked); }},
        {"checkbox_unchecked_with_bg", [](QPainter &p) { checkBoxWithBg(p, Normal, false); }},
        {"checkbox_unchecked_with_bg_disabled",
         [](QPainter &p) { checkBoxWithBg(p, Disabled, false); }},
        {"checkbox_unchecked_with_bg_hover", [](QPainter &p) { checkBoxWithBg(p, Hover, false); }},
        {"close", [](QPainter &p) { cross(p, White, 10, 6); }},
        {"close_disabled", [](QPainter &p) { cross(p, DarkGrey, 10, 6); }},
        {"close_tab_disabled", [](QPainter &p) { cross(p, DarkGrey, 13, 5); }},
        {"close_tab_selected", [](QPainter &p) { cross(p, White, 13, 5); }},
        {"close_tab_unselected", [](QPainter &p) { cross(p, QColor(196, 196, 196), 13, 5); }},
        {"combo_box_down_arrow", [](QPainter &p) { downArrow(p, White); }},
        {"combo_box_down_arrow_disabled", [](QPainter &p) { downArrow(p, Grey); }},
        {"dark_close", [](QPainter &p) { cross(p, QColor(36, 36, 36), 10, 6); }},
        {"dock_widget_lock", [](QPainter &p) { lock(p, White); }},
        {"dock_widget_lock_disabled", [](QPainter &p) { lock(p, DarkGrey); }},
        {"ngtv_sign", [](QPainter &p) { sign(p, White, false); }},
        {"ngtv_sign_disabled", [](QPainter &p) { sign(p, Grey, false); }},
        {"ngtv_sign_hover", [](QPainter &p) { sign(p, WhiteHover, false); }},
        {"pstv_sign", [](QPainter &p) { sign(p, White, true); }},
        {"pstv_sign_disabled", [](QPainter &p) { sign(p, Grey, true); }},
        {"pstv_sign_hover", [](QPainter &p) { sign(p, WhiteHover, true); }},
        {"radio_button_off", [](QPainter &p) { radio(p, Normal, false); }},
        {"radio_button_off_disabled", [](QPainter &p) { radio(p, Disabled, false); }},
        {"radio_button_off_hover", [](QPainter &p) { radio(p, Hover, false); }},
        {"radio_button_on", [](QPainter &p) { radio(p, Normal, true); }},
        {"radio_button_on_disabled", [](QPainter &p) { radio(p, Disabled, true); }},
        {"radio_button_on_hover", [](QPainter &p) { radio(p, Hover, true); }},
        {"size_grip", [](QPainter &p) { sizeGrip(p); }},
        {"slider_handle", [](QPainter &p) { sliderHandle(p, Normal); }},
        {"slider_handle_disabled", [](QPainter &p) { sliderHandle(p, Disabled); }},
        {"slider_handle_hover", [](QPainter &p) { sliderHandle(p, Hover); }},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so exactly one user argument, the output
    // directory, is accepted.
    if (args.size() != 2) {
        err << "usage: icongen OUTPUT_DIR\n";
        // Exit code 2 signals wrong usage, while 1 is used for directory and file write failures.
        return 2;
    }
    QDir out(args.at(1));
    // mkpath(".") creates the directory along with any missing parents, and also succeeds when the
    // directory already exists.
    if (!out.mkpath(".")) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    for (const Icon &icon : icons()) {
        QImage image(Size, Size, QImage::Format_ARGB32);
        // The ARGB32 format with a transparent fill keeps unpainted areas, and the lock's cleared
        // keyhole, see-through in the PNG.
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block so it ends before save, flushing its drawing.
            // Each icon also starts from a fresh pen, brush and composition mode.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            icon.draw(p);
        }
        const QString path = out.filePath(icon.name + ".png");
        // The first failed write stops the run, so files written before it stay in place.
        if (!image.save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
