// Texts the main window's source files share.
#pragma once

#include "formats/FileExtensions.h"

#include <QString>

// The file types the open dialogs offer.
inline const QString& kOpenFilter = FileExtensions::kOpenDialogFilter;
