#pragma once
// A span of ranks (places in the result order of a directory table), begin included, end not.

#include <QtGlobal>

namespace dirdesk {

struct RankRange {
    qint64 begin;
    qint64 end;
};

} // namespace dirdesk
