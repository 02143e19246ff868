/*
 * Marked symbols are exported where QTCSSH_LIBRARY is defined, imported everywhere else.
 */
#pragma once

#include <QtGlobal>

#if defined(QTCSSH_LIBRARY)
#  define QTCSSH_EXPORT Q_DECL_EXPORT
#else
#  define QTCSSH_EXPORT Q_DECL_IMPORT
#endif
