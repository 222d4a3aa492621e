#pragma once

// The machine's time zone as the C library sees it. With TZ unset, the C
// library looks at /etc/localtime again at every conversion between local
// and universal time, a file-system call each time: reading a million
// moments through Qt's date-times costs seconds. Named, the zone is read
// once and kept.
namespace LocalZone {

// When TZ is unset, sets it to ":/etc/localtime", the zone the C library
// and Qt take when it is unset, so nothing else changes; a TZ already set,
// even empty, is left alone. Called first thing in main, before any thread
// starts.
void KeepLoaded();

} // namespace LocalZone
