#pragma once

#include <QString>

namespace Folders {

// Makes `folder` and the folders above it that are missing. When that
// fails, EInOutError in Spanish naming the folder, what it is for
// (`purpose`, "del archivo plano"), why (the nearest existing folder above
// it is a file, or cannot be written) and what to check.
void ForceDirectories(const QString &folder, const QString &purpose);

} // namespace Folders
