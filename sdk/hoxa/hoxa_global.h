/*
 * Marks classes for export when HOXA_LIBRARY is defined, otherwise for import.
 */
#pragma once

#include <QtGlobal>

#if defined(HOXA_LIBRARY)
#  define HOXA_EXPORT Q_DECL_EXPORT
#else
#  define HOXA_EXPORT Q_DECL_IMPORT
#endif
