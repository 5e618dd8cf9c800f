// Draws the application's icon from 16 to 256 pixels: a white telephone handset on a navy tile,
// with a gold padlock for the encrypted files from 32 pixels up (cadrelo.svg is the same drawing).
// Up to 32 pixels the pictures have 256 colours at most, as the window's own icons always had.
// Build the target cadrelo_draw_icon and run it in this folder to draw the PNG files again.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QImage Draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    p.setPen(QPen(QColor(0x06, 0x12, 0x3a), 1));
    p.setBrush(QColor(0x1a, 0x36, 0x8c));
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

    // The handset: a bowed grip with an ear cup and a mouth cup, tilted.
    p.save();
    p.translate(size >= 32 ? 13.5 : 15.5, size >= 32 ? 16 : 17);
    if (size >= 32)
        p.scale(0.85, 0.85);
    p.rotate(-40);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath grip;
    grip.moveTo(-10, 0);
    grip.cubicTo(-5, -8, 5, -8, 10, 0);
    grip.lineTo(10, 4);
    grip.cubicTo(5, -3, -5, -3, -10, 4);
    grip.closeSubpath();
    p.drawPath(grip);
    p.drawRoundedRect(QRectF(-14, -1, 9, 8), 3, 3);
    p.drawRoundedRect(QRectF(5, -1, 9, 8), 3, 3);
    p.restore();

    if (size >= 32) {
        p.setPen(QPen(QColor(0x8a, 0x62, 0x00), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(21.5, 17.5, 6, 7), 0, 180 * 16);
        p.setPen(QPen(QColor(0x6b, 0x4a, 0x00), 0.8));
        p.setBrush(QColor(0xf2, 0xc1, 0x2e));
        p.drawRoundedRect(QRectF(19.5, 21.5, 10, 8), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6b, 0x4a, 0x00));
        p.drawEllipse(QPointF(24.5, 25), 1.2, 1.2);
    }
    p.end();
    if (size > 32)
        return image.convertToFormat(QImage::Format_ARGB32);
    // A small picture has fewer than 256 colours: each keeps its own entry, so nothing is dithered.
    image = image.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> colours;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (!colours.contains(image.pixel(x, y)))
                colours.append(image.pixel(x, y));
    colours.resize(std::min<qsizetype>(colours.size(), 256));
    return image.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        if (!Draw(size).save(QString("icon-%1.png").arg(size)))
            return 1;
    return 0;
}
