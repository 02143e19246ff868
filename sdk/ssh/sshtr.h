#pragma once

#include <QCoreApplication>

namespace QSsh {

// The library's texts, under the context its catalogues have always used.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(QSsh::SshRemoteProcessRunner)
};

} // namespace QSsh
