// The cheapest Qt Widgets program with a window: what the game is measured against.
//   bare [--timers] [--text] [--mover] [--picture WIDTHxHEIGHT] [--title TEXT]
//        [--size WIDTHxHEIGHT] [--at X,Y]
// --timers adds a 100 ms and a 1 ms Qt::PreciseTimer whose timeouts do nothing, as the game's
// race window and betting window run for the life of the program.
// --text puts one label in the window, so that it also pays for the font system and for shaping
// and drawing a text, as any window with a caption in it does.
// --mover puts two pictures of --picture's size in the window, one above the other, and moves
// each a few pixels to the right on every tick of a 100 ms Qt::PreciseTimer, back to the left
// edge at the right one: the least a race can cost, two moving pictures.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <utility>

namespace {

// Two integers with the separator between them ("273x137", "0,960"); fallback unless the text
// has exactly two parts.
QPoint parsePair(const QString& text, QLatin1Char separator, QPoint fallback)
{
    const QStringList parts = text.split(separator);
    return parts.size() == 2 ? QPoint(parts[0].toInt(), parts[1].toInt()) : fallback;
}

QSize parseSize(const QString& text, QSize fallback)
{
    const QPoint pair =
        parsePair(text, QLatin1Char('x'), QPoint(fallback.width(), fallback.height()));
    return {pair.x(), pair.y()};
}

// A picture with something in it, so that moving it repaints real pixels.
QPixmap picture(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.drawEllipse(pixmap.rect().adjusted(4, size.height() / 4, -4, -size.height() / 4));
    return pixmap;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    QString title = QStringLiteral("Bare");
    QSize size(273, 137); // the betting window's size at the game's native 15 twips a pixel
    bool timers = false;
    bool text = false;
    bool mover = false;
    QSize pictureSize(150, 172); // the game's horse pictures at 11.25 twips a pixel
    QPoint at;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--timers"))
            timers = true;
        else if (args[i] == QLatin1String("--text"))
            text = true;
        else if (args[i] == QLatin1String("--mover"))
            mover = true;
        else if (args[i] == QLatin1String("--picture") && i + 1 < args.size())
            pictureSize = parseSize(args[++i], pictureSize);
        else if (args[i] == QLatin1String("--title") && i + 1 < args.size())
            title = args[++i];
        else if (args[i] == QLatin1String("--at") && i + 1 < args.size())
            at = parsePair(args[++i], QLatin1Char(','), at);
        else if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            size = parseSize(args[++i], size);
    }

    QWidget window;
    window.setWindowTitle(title);
    window.resize(size);
    window.move(at);
    if (text)
        (new QLabel(QStringLiteral("Place your bet"), &window))->move(16, 16);

    QTimer slow;
    QTimer fast;
    if (timers) {
        for (auto [timer, interval] : {std::pair{&slow, 100}, std::pair{&fast, 1}}) {
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, [] {});
            timer->start(interval);
        }
    }

    QTimer moveTimer;
    std::array<QLabel*, 2> pictures{};
    if (mover) {
        const std::array colours{QColor(139, 69, 19), QColor(40, 40, 40)};
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            pictures[i] = new QLabel(&window);
            pictures[i]->setPixmap(picture(pictureSize, colours[i]));
            pictures[i]->setGeometry(
                QRect(QPoint(0, 8 + int(i) * (pictureSize.height() + 8)), pictureSize));
        }
        moveTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&moveTimer, &QTimer::timeout, [&window, &pictures] {
            for (QLabel* label : pictures) {
                const int x = label->x() + 6;
                label->move(x + label->width() > window.width() ? 0 : x, label->y());
            }
        });
        moveTimer.start(100);
    }

    window.show();
    return QApplication::exec();
}
