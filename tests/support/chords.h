#pragma once

#include <QString>
#include <QTest>

namespace canterly::testing {

// A key chord as the window system delivers it: the key, the text it carries and the modifiers
// held, named for a test row ("Alt+O").
struct Chord
{
    const char* name;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
};

// The columns of a table of chords tried in places: the place's column, then "key", "text" and
// "modifiers"; addChordRow() adds a row of them.
inline void addChordColumns(const char* place)
{
    QTest::addColumn<QString>(place);
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
}

inline void addChordRow(const QString& row, const char* place, const Chord& chord)
{
    QTest::newRow(qPrintable(row)) << QString::fromLatin1(place) << chord.key
                                   << QString::fromLatin1(chord.text) << chord.modifiers;
}

} // namespace canterly::testing
