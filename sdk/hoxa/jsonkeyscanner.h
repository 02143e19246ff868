#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Hoxa {
namespace Internal {

// One step into a JSON value: an object's key, or an array's index.
struct JsonPathStep
{
    QString key;
    int index = -1; // -1: the step is the key
};

// A key given a second time in one object: the path to that object, the key, and the byte
// offset of its second appearance (-1: every key is given once).
struct RepeatedJsonKey
{
    QList<JsonPathStep> path;
    QString key;
    qsizetype offset = -1;
};

// QJsonDocument keeps the last of two equal keys without a word; this finds the first such
// key in `data`, which is known to be valid JSON.
RepeatedJsonKey findRepeatedJsonKey(const QByteArray &data);

} // namespace Internal
} // namespace Hoxa
