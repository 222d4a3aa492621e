#pragma once

#include <QString>
#include <functional>

// Names for output files that do not overwrite a file another program holds.
// Reachable on the utility module's instance.
//
// Paths use '/'; '\' is also taken as a delimiter when a name is split into
// directory, base and extension. A returned name is free when tested, nothing
// reserves it until the caller creates the file.
struct GnFileNames
{
    // A source of numbers from 0 to 99 for the random scheme.
    using TSorteo = std::function<int()>;

    // Sequence scheme: dir/base.ext becomes dir/base_001.ext, _002, ...
    // (three digits at least), the first name that does not exist, or, with
    // pBoUseExist, the first existing file nobody holds. The wanted name
    // itself is never returned. Exception once the numbers up to 32767 are
    // all taken.
    static QString GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist);
    // Random scheme: prefix + three digits 000..099 + "." + extension, drawn
    // with a generator seeded from the clock; a name that exists is taken
    // when it can be opened for writing and nobody holds it, else another
    // number is drawn. The name goes to pStArchivoError. Exception after
    // MaxSorteos draws without a usable name.
    static void GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt, QString &pStArchivoError);
    // The random scheme on a given source of draws.
    static void GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt, QString &pStArchivoError,
                                        const TSorteo &pSorteo);
    // True when the file exists (links followed) and either cannot be opened
    // for reading and writing, or another holder has a record lock (fcntl,
    // either kind) or a whole-file lock (flock) on it.
    static bool ArchivoenUso(const QString &pStFileName);

    static constexpr int MaxSorteos = 1000;
};
