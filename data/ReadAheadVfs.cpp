#include "data/ReadAheadVfs.h"

#include "data/Error.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace dirdesk {

namespace {

// What one read ahead fetches: sixteen pages of 4 KB, a few hundred microseconds of list walked.
constexpr int kAhead = 64 * 1024;

sqlite3_vfs* platform = nullptr; // the file system this layer sits on

struct ReadAheadFile {
    sqlite3_file base; // first: SQLite sees this
    sqlite3_io_methods methods;
    sqlite3_file* real;
    bool mainDb;
    sqlite3_int64 nextOffset;     // where a read forward in sequence would start
    sqlite3_int64 previousOffset; // where a read backward in sequence would end
    sqlite3_int64 bufferStart;
    int bufferLength; // 0: nothing held
    char* buffer;
};
static_assert(sizeof(ReadAheadFile) % 8 == 0, "the platform's file follows, and must stay aligned");

ReadAheadFile* of(sqlite3_file* file)
{
    return reinterpret_cast<ReadAheadFile*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return of(file)->real;
}

void forget(sqlite3_file* file)
{
    of(file)->bufferLength = 0;
    of(file)->nextOffset = -1;
    of(file)->previousOffset = -1;
}

int readAhead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    ReadAheadFile* f = of(file);
    if (!f->mainDb)
        return f->real->pMethods->xRead(f->real, out, amount, offset);
    if (f->bufferLength > 0 && offset >= f->bufferStart && offset + amount <= f->bufferStart + f->bufferLength) {
        std::memcpy(out, f->buffer + (offset - f->bufferStart), size_t(amount));
        f->nextOffset = offset + amount;
        f->previousOffset = offset;
        return SQLITE_OK;
    }
    // Pages in a row run either way: a list written into pages freed by the structures it replaces follows them
    // from the end of the file towards its start.
    const bool forward = offset == f->nextOffset;
    const bool backward = offset + amount == f->previousOffset;
    f->nextOffset = offset + amount;
    f->previousOffset = offset;
    f->bufferLength = 0;
    // A page here and a page there (a row looked up by its index) is read as it is asked for.
    if ((!forward && !backward) || amount >= kAhead)
        return f->real->pMethods->xRead(f->real, out, amount, offset);
    if (!f->buffer) {
        f->buffer = static_cast<char*>(sqlite3_malloc(kAhead));
        if (!f->buffer)
            return f->real->pMethods->xRead(f->real, out, amount, offset);
    }
    const sqlite3_int64 start = forward ? offset : std::max<sqlite3_int64>(0, offset + amount - kAhead);
    const int length = forward ? kAhead : int(offset + amount - start);
    const int rc = f->real->pMethods->xRead(f->real, f->buffer, length, start);
    // Near the end of the file the platform fills the rest with zeros and says so; the page is read again as it
    // stands, with the platform's own answer.
    if (rc != SQLITE_OK)
        return f->real->pMethods->xRead(f->real, out, amount, offset);
    f->bufferStart = start;
    f->bufferLength = length;
    std::memcpy(out, f->buffer + (offset - start), size_t(amount));
    return SQLITE_OK;
}

int closeFile(sqlite3_file* file)
{
    ReadAheadFile* f = of(file);
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    return f->real->pMethods->xClose(f->real);
}

// Every call that writes, or that may begin or end a transaction, drops what was read ahead.
int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    forget(file);
    return real(file)->pMethods->xWrite(real(file), data, amount, offset);
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size)
{
    forget(file);
    return real(file)->pMethods->xTruncate(real(file), size);
}

int lockFile(sqlite3_file* file, int level)
{
    forget(file);
    return real(file)->pMethods->xLock(real(file), level);
}

int unlockFile(sqlite3_file* file, int level)
{
    forget(file);
    return real(file)->pMethods->xUnlock(real(file), level);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    forget(file);
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** at)
{
    forget(file);
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, at);
}

int shmLock(sqlite3_file* file, int offset, int n, int flags)
{
    forget(file);
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}

void shmBarrier(sqlite3_file* file)
{
    forget(file);
    real(file)->pMethods->xShmBarrier(real(file));
}

int shmUnmap(sqlite3_file* file, int deleteFlag)
{
    forget(file);
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}

int syncFile(sqlite3_file* file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int checkReservedLock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int sectorSize(sqlite3_file* file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int deviceCharacteristics(sqlite3_file* file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** at)
{
    return real(file)->pMethods->xFetch(real(file), offset, amount, at);
}

int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* at)
{
    return real(file)->pMethods->xUnfetch(real(file), offset, at);
}

int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    ReadAheadFile* f = of(file);
    std::memset(f, 0, sizeof *f);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = platform->xOpen(platform, name, f->real, flags, outFlags);
    const sqlite3_io_methods* theirs = f->real->pMethods;
    if (!theirs)
        return rc;
    // The same calls as the platform's file offers, each passed on.
    f->methods = sqlite3_io_methods{};
    f->methods.iVersion = theirs->iVersion;
    f->methods.xClose = closeFile;
    f->methods.xRead = readAhead;
    f->methods.xWrite = writeFile;
    f->methods.xTruncate = truncateFile;
    f->methods.xSync = syncFile;
    f->methods.xFileSize = fileSize;
    f->methods.xLock = lockFile;
    f->methods.xUnlock = unlockFile;
    f->methods.xCheckReservedLock = checkReservedLock;
    f->methods.xFileControl = fileControl;
    f->methods.xSectorSize = sectorSize;
    f->methods.xDeviceCharacteristics = deviceCharacteristics;
    if (theirs->iVersion >= 2) {
        f->methods.xShmMap = shmMap;
        f->methods.xShmLock = shmLock;
        f->methods.xShmBarrier = shmBarrier;
        f->methods.xShmUnmap = shmUnmap;
    }
    if (theirs->iVersion >= 3) {
        f->methods.xFetch = fetch;
        f->methods.xUnfetch = unfetch;
    }
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->nextOffset = -1;
    f->previousOffset = -1;
    f->base.pMethods = &f->methods;
    return rc;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDir)
{
    return platform->xDelete(platform, name, syncDir);
}

int accessFile(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return platform->xAccess(platform, name, flags, out);
}

int fullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return platform->xFullPathname(platform, name, n, out);
}

void* dlOpen(sqlite3_vfs*, const char* name)
{
    return platform->xDlOpen(platform, name);
}

void dlError(sqlite3_vfs*, int n, char* out)
{
    platform->xDlError(platform, n, out);
}

void (*dlSym(sqlite3_vfs*, void* library, const char* symbol))(void)
{
    return platform->xDlSym(platform, library, symbol);
}

void dlClose(sqlite3_vfs*, void* library)
{
    platform->xDlClose(platform, library);
}

int randomness(sqlite3_vfs*, int n, char* out)
{
    return platform->xRandomness(platform, n, out);
}

int sleepFor(sqlite3_vfs*, int microseconds)
{
    return platform->xSleep(platform, microseconds);
}

int currentTime(sqlite3_vfs*, double* now)
{
    return platform->xCurrentTime(platform, now);
}

int lastError(sqlite3_vfs*, int n, char* out)
{
    return platform->xGetLastError ? platform->xGetLastError(platform, n, out) : 0;
}

int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return platform->xCurrentTimeInt64(platform, now);
}

sqlite3_vfs layer;

} // namespace

void readAheadInSqlite()
{
    static std::once_flag once;
    static int registered = SQLITE_ERROR;
    std::call_once(once, [] {
        sqlite3_initialize();
        platform = sqlite3_vfs_find(nullptr);
        // A platform without the calls of version 2 is left as it is: the layer only saves time.
        if (!platform || platform->iVersion < 2) {
            registered = SQLITE_OK;
            return;
        }
        layer = sqlite3_vfs{};
        layer.iVersion = 2;
        layer.szOsFile = int(sizeof(ReadAheadFile)) + platform->szOsFile;
        layer.mxPathname = platform->mxPathname;
        layer.zName = "dirdesk-read-ahead";
        layer.xOpen = openFile;
        layer.xDelete = deleteFile;
        layer.xAccess = accessFile;
        layer.xFullPathname = fullPathname;
        layer.xDlOpen = dlOpen;
        layer.xDlError = dlError;
        layer.xDlSym = dlSym;
        layer.xDlClose = dlClose;
        layer.xRandomness = randomness;
        layer.xSleep = sleepFor;
        layer.xCurrentTime = currentTime;
        layer.xGetLastError = lastError;
        layer.xCurrentTimeInt64 = currentTimeInt64;
        registered = sqlite3_vfs_register(&layer, 1);
    });
    if (registered != SQLITE_OK)
        throw Error(QStringLiteral("SQLite не принимает слой чтения файлов справочной"));
}

} // namespace dirdesk
