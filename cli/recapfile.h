#pragma once

#include "runorder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// A run's recap as a JSON file (--recap-json), and the components a later run retries from it
// (--retry), the run's own recap entries read back without their SDK objects:
// {"format": "vessan-zul-recap", "version": 1,
//  "counts": {"components": 2, "registered": 1, "failed": 1, "notCompleted": 0},
//  "components": [{"kind": "emulator", "name": "E", "outcome": "registered", "timeMs": 812},
//                 {"kind": "build-target", "name": "T", "buildEngine": "B",
//                  "outcome": "connection-failed", "timeMs": 95}]}
class RecapFile final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::RecapFile)

public:
    static QByteArray toJson(const QList<RunRecap::Entry> &entries);
    // On a fault returns false and *error says where and what, without the file's name.
    static bool fromJson(const QByteArray &json, QList<RunRecap::Entry> *entries,
                         QString *error);
    static bool read(const QString &fileName, QList<RunRecap::Entry> *entries, QString *error);

    // The components of `order` that the recap lists as needing a retry, in the run's order.
    // Those it lists that the SDK no longer has go to *missing.
    static QList<RunRecap::Component> componentsToRetry(const QList<RunRecap::Component> &order,
                                                        const QList<RunRecap::Entry> &entries,
                                                        QList<RunRecap::Entry> *missing);

    static QString outcomeId(RunRecap::Outcome outcome);
    static std::optional<RunRecap::Outcome> outcomeFromId(const QString &id);

    static constexpr char Format[] = "vessan-zul-recap";
    static constexpr int Version = 1;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
