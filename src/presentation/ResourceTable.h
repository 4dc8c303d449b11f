#pragma once

// One resource carried by the program, found by its type name and id. On Windows the
// resource section of the executable plays this part; on Linux a table generated at
// build time from the same resource list.
struct ResourceTableEntry
{
    const char* type;
    int id;
    const unsigned char* begin;
    const unsigned char* end;
};

// Ends with an entry whose type is null.
extern const ResourceTableEntry polygladeResourceTable[];
