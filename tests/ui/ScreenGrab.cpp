// Saves what an X display shows as a PNG file, for looking at the real window:
//   cadrelo_screengrab OUT.png [LEFT TOP WIDTH HEIGHT]
// It waits until the given rectangle is no longer the bare black of the screen's root.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace cadrelo {

namespace {

bool ShowsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

} // namespace cadrelo

int main(int argc, char* argv[]) {
    using namespace cadrelo;
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.png [LEFT TOP WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen->geometry();
    if (argc == 6)
        area =
            QRect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    QImage image;
    for (int attempt = 0; attempt < 100; ++attempt) {
        image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        if (ShowsSomething(image))
            break;
        QThread::msleep(100);
    }
    // Painting may still be going on when the first pixels appear.
    QThread::msleep(500);
    image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    if (!image.save(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
