#pragma once
// SQLite reads a database file a page at a time, one system call per page. On the virtual machines the desks
// run on, a system call costs more than copying the page, and the posting list of a common letter is megabytes
// of pages in a row: fetching it cost more than walking it. This layer over the platform's file system reads
// further ahead when a connection reads pages in sequence, and forgets what it read at every change of the
// file's locks, so that nothing read in one transaction is ever served to the next.

namespace dirdesk {

// Makes the layer SQLite's default from now on, for every connection this process opens; only the main files of
// databases read ahead. Safe to call again and from several threads. Throws Error when SQLite refuses it.
void readAheadInSqlite();

} // namespace dirdesk
