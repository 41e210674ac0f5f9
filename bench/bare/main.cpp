// The cheapest Qt Widgets program with a window: what the game is measured against.
//   bare [--timers] [--text] [--title TEXT] [--size WIDTHxHEIGHT] [--at X,Y]
// --timers adds a 100 ms and a 1 ms Qt::PreciseTimer whose timeouts do nothing, as the game's
// race window and betting window run for the life of the program.
// --text puts one label in the window, so that it also pays for the font system and for shaping
// and drawing a text, as any window with a caption in it does.
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <utility>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    QString title = QStringLiteral("Bare");
    QSize size(273, 137); // the betting window's size at the game's native 15 twips a pixel
    bool timers = false;
    bool text = false;
    QPoint at;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--timers"))
            timers = true;
        else if (args[i] == QLatin1String("--text"))
            text = true;
        else if (args[i] == QLatin1String("--title") && i + 1 < args.size())
            title = args[++i];
        else if (args[i] == QLatin1String("--at") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char(','));
            if (parts.size() == 2)
                at = QPoint(parts[0].toInt(), parts[1].toInt());
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(), parts[1].toInt());
        }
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

    window.show();
    return QApplication::exec();
}
