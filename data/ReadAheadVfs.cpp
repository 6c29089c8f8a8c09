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
    sqlite3_int64 nextOffset; // where a read forward in sequence would start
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

// A call passed on to the platform's file as it stands.
template <auto method, typename... Args> auto passOn(sqlite3_file* file, Args... args)
{
    return (real(file)->pMethods->*method)(real(file), args...);
}

// The same after dropping what was read ahead: for every call that writes, or that may begin or end a
// transaction.
template <auto method, typename... Args> auto forgetAndPassOn(sqlite3_file* file, Args... args)
{
    forget(file);
    return (real(file)->pMethods->*method)(real(file), args...);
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
    f->methods = sqlite3_io_methods {};
    f->methods.iVersion = theirs->iVersion;
    using M = sqlite3_io_methods;
    f->methods.xClose = closeFile;
    f->methods.xRead = readAhead;
    f->methods.xWrite = forgetAndPassOn<&M::xWrite>;
    f->methods.xTruncate = forgetAndPassOn<&M::xTruncate>;
    f->methods.xSync = passOn<&M::xSync>;
    f->methods.xFileSize = passOn<&M::xFileSize>;
    f->methods.xLock = forgetAndPassOn<&M::xLock>;
    f->methods.xUnlock = forgetAndPassOn<&M::xUnlock>;
    f->methods.xCheckReservedLock = passOn<&M::xCheckReservedLock>;
    f->methods.xFileControl = forgetAndPassOn<&M::xFileControl>;
    f->methods.xSectorSize = passOn<&M::xSectorSize>;
    f->methods.xDeviceCharacteristics = passOn<&M::xDeviceCharacteristics>;
    if (theirs->iVersion >= 2) {
        f->methods.xShmMap = forgetAndPassOn<&M::xShmMap>;
        f->methods.xShmLock = forgetAndPassOn<&M::xShmLock>;
        f->methods.xShmBarrier = forgetAndPassOn<&M::xShmBarrier>;
        f->methods.xShmUnmap = forgetAndPassOn<&M::xShmUnmap>;
    }
    if (theirs->iVersion >= 3) {
        f->methods.xFetch = passOn<&M::xFetch>;
        f->methods.xUnfetch = passOn<&M::xUnfetch>;
    }
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->nextOffset = -1;
    f->previousOffset = -1;
    f->base.pMethods = &f->methods;
    return rc;
}

// A call of the file system passed on to the platform's.
template <auto method, typename... Args> auto onPlatform(sqlite3_vfs*, Args... args)
{
    return (platform->*method)(platform, args...);
}

int lastError(sqlite3_vfs*, int n, char* out)
{
    return platform->xGetLastError ? platform->xGetLastError(platform, n, out) : 0;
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
        layer = sqlite3_vfs {};
        layer.iVersion = 2;
        layer.szOsFile = int(sizeof(ReadAheadFile)) + platform->szOsFile;
        layer.mxPathname = platform->mxPathname;
        layer.zName = "dirdesk-read-ahead";
        layer.xOpen = openFile;
        using V = sqlite3_vfs;
        layer.xDelete = onPlatform<&V::xDelete>;
        layer.xAccess = onPlatform<&V::xAccess>;
        layer.xFullPathname = onPlatform<&V::xFullPathname>;
        layer.xDlOpen = onPlatform<&V::xDlOpen>;
        layer.xDlError = onPlatform<&V::xDlError>;
        layer.xDlSym = onPlatform<&V::xDlSym>;
        layer.xDlClose = onPlatform<&V::xDlClose>;
        layer.xRandomness = onPlatform<&V::xRandomness>;
        layer.xSleep = onPlatform<&V::xSleep>;
        layer.xCurrentTime = onPlatform<&V::xCurrentTime>;
        layer.xGetLastError = lastError;
        layer.xCurrentTimeInt64 = onPlatform<&V::xCurrentTimeInt64>;
        registered = sqlite3_vfs_register(&layer, 1);
    });
    if (registered != SQLITE_OK)
        throw Error(QStringLiteral("SQLite не принимает слой чтения файлов справочной"));
}

} // namespace dirdesk
