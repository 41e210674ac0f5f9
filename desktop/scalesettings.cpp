#include "desktop/scalesettings.h"

#include <QList>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace canterly {
namespace {

// A scale as Qt reads it (C locale, "nan" and "inf" included), if it is one within the bounds.
std::optional<double> usableScale(const QByteArray& text)
{
    bool read = false;
    const double scale = text.trimmed().toDouble(&read);
    if (!read || !std::isfinite(scale) || scale < smallestScale || scale > largestScale)
        return std::nullopt;
    return scale;
}

// Every screen's factor, in the forms that Qt reads; nothing when any of them is unusable.
std::optional<QList<double>> usableScreenScales(const QByteArray& text)
{
    QList<double> scales;
    for (const QByteArray& part : text.split(';')) {
        if (part.trimmed().isEmpty())
            continue; // "1.5;" as Qt takes it
        const qsizetype equals = part.lastIndexOf('=');
        if (equals == 0)
            return std::nullopt; // no screen's name
        const std::optional<double> scale = usableScale(equals < 0 ? part : part.mid(equals + 1));
        if (!scale)
            return std::nullopt;
        scales.append(*scale);
    }
    return scales;
}

QString named(const char* variable, const QByteArray& value)
{
    return QStringLiteral("%1='%2'").arg(QLatin1String(variable), QString::fromLocal8Bit(value));
}

const QString bounds = QStringLiteral("from %1 to %2").arg(smallestScale).arg(largestScale);

} // namespace

std::optional<QString> scaleSettingFault(const QByteArray& scaleFactor,
                                         const QByteArray& screenScaleFactors)
{
    double overall = 1;
    if (!scaleFactor.trimmed().isEmpty()) {
        const std::optional<double> scale = usableScale(scaleFactor);
        if (!scale)
            return QStringLiteral("%1 is not a scale %2")
                .arg(named("QT_SCALE_FACTOR", scaleFactor), bounds);
        overall = *scale;
    }
    const std::optional<QList<double>> screens = usableScreenScales(screenScaleFactors);
    if (!screens)
        return QStringLiteral("%1 is not a list of scales %2 (SCALE;... or SCREEN=SCALE;...)")
            .arg(named("QT_SCREEN_SCALE_FACTORS", screenScaleFactors), bounds);
    for (double screen : *screens) {
        if (overall * screen < smallestScale || overall * screen > largestScale)
            return QStringLiteral("%1 times %2 is not a scale %3")
                .arg(named("QT_SCALE_FACTOR", scaleFactor),
                     named("QT_SCREEN_SCALE_FACTORS", screenScaleFactors), bounds);
    }
    return std::nullopt;
}

std::optional<int> refuseUnusableScale(const char* programName)
{
    const std::optional<QString> fault =
        scaleSettingFault(qgetenv("QT_SCALE_FACTOR"), qgetenv("QT_SCREEN_SCALE_FACTORS"));
    if (!fault)
        return std::nullopt;
    std::fprintf(stderr, "%s: %s\n", programName, fault->toLocal8Bit().constData());
    return 2;
}

} // namespace canterly
