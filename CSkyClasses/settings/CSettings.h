// The settings tree: named text values and nested objects, kept in memory as linked nodes and on
// disk as "name=value" lines with objects opened by "name=BeginObject" and closed by
// "EndObject=name". Settings documents, user locations, object references, the history list and
// legacy observing lists all use it; the tree itself knows no keys.
//
// A list is a chain of siblings linked by next and handled through its first node; an empty list
// is a null pointer. A value node has a value (possibly empty) and no children; an object node has
// a child list and no value. Every node owns its name, value, children and following siblings.
// Names compare as exact bytes; siblings with the same name are told apart by their occurrence
// number (0, 1, 2 ...).
// Failure: null with a status (a document that cannot be read), false (a write that failed); see README.md.
#pragma once

#include <cstdio>

class CSettings {
public:
    // A value node holding copies of name and value; a null name or value is stored as "".
    CSettings(const char* name, const char* value);
    // An object node holding a copy of name and taking ownership of the child list (may be null).
    CSettings(const char* name, CSettings* children);
    // Frees the node's name and value only; children and siblings are left alone
    // (DeleteCSettingsTree frees a whole list).
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Building. Each appender walks to the last sibling of list (not null) and links a new node
    // behind it, returning the new node, or null when list is null or memory is exhausted. Numbers
    // are written as "%d", "%.15e" and "%f,%f,%f", always with "." as the decimal point.
    static CSettings* appendString(CSettings* list, const char* name, const char* value);
    static CSettings* appendObject(CSettings* list, const char* name, CSettings* children);
    static CSettings* appendInt(CSettings* list, const char* name, int value);
    static CSettings* appendDouble(CSettings* list, const char* name, double value);
    static CSettings* appendVector(CSettings* list, const char* name, float x, float y, float z);
    // Replaces the node's value by a copy of text and deletes its child list, so it becomes a
    // value node. A null node or text, or the node's own value string, changes nothing.
    static void setValue(CSettings* node, const char* text);

    // Queries. A null list or name finds nothing; results stay owned by the tree.
    static int countNodes(const CSettings* list, const char* name);
    static int countValues(const CSettings* list, const char* name);
    static int countObjects(const CSettings* list, const char* name);
    static CSettings* findNode(const CSettings* list, const char* name, int occurrence);
    static CSettings* findFirstNode(const CSettings* list, const char* name);
    static CSettings* getObject(const CSettings* list, const char* name, int occurrence);
    static const char* getValue(const CSettings* list, const char* name, int occurrence);
    static const char* getString(const CSettings* list, const char* name, int occurrence, const char* defaultValue);
    // "true" is 1 and "false" 0; otherwise the decimal integer at the start of the value (0 when it
    // does not start with one, clamped to the int range).
    static int getInt(const CSettings* list, const char* name, int occurrence, int defaultValue);
    // Values beginning with "-inf" or "inf" (any letter case) are infinities; otherwise the number
    // at the start of the value, or the default when there is none.
    static double getDouble(const CSettings* list, const char* name, int occurrence, double defaultValue);
    // Three floats read from "x,y,z"; components the value does not supply keep their defaults.
    // The result lives in a buffer of the calling thread that the next call overwrites.
    static const float* getVector(const CSettings* list, const char* name, int occurrence, float x, float y, float z);

    // Owned texts, allocated with malloc; name is never null, value is null in an object node.
    char* name;
    char* value;
    CSettings* firstChild;
    CSettings* next;
};

// Frees every node of the list (null is fine): each node's children, then the node, then its
// following siblings.
void DeleteCSettingsTree(CSettings* list);

// How a read went. Only kOk and kUnclosedObject come with a tree.
enum class SettingsReadStatus {
    kOk,  // read to the end of the document
    kUnclosedObject,  // the stream ended inside an object (a cut-off document): what was read is kept
    kCannotOpen,  // the file could not be opened
    kEmpty,  // the document holds no node
    kTooDeep,  // objects nested deeper than kSettingsMaxDepth levels
    kLineTooLong,  // a line longer than kSettingsMaxLineLength bytes
    kOutOfMemory,
};

// Bounds of the reader: nesting levels (the top level counts as one) and bytes in one line.
constexpr int kSettingsMaxDepth = 256;
constexpr size_t kSettingsMaxLineLength = 16u << 20;

// Reads a whole settings file; null when it cannot be opened, holds no node or breaks a bound.
// The status, when asked for, says which.
CSettings* ReadCSettingsFile(const char* path, SettingsReadStatus* status = nullptr);
// Reads one list from the stream's position up to an "EndObject" line of this level or the end
// of the stream. Lines end with a line feed, a carriage return or both; lines without "=" are
// skipped; leading blanks, control bytes and a byte-order mark before a name are skipped.
CSettings* ReadCSettings(FILE* stream, SettingsReadStatus* status = nullptr);

// Writes the list to path, replacing the file only once the whole document is on disk (a
// temporary file beside it is renamed over it), so a failed write leaves the old document intact.
// Depth 1 leaves top-level lines unindented and indents each deeper level by one more tab; depth
// 0 indents nothing. Returns whether the document was written.
bool WriteCSettingsFile(const CSettings* list, const char* path, int depth);
// Writes the list and its children to an open stream (also used for diagnostic dumps). Values
// are escaped: line feed as \n, carriage return as \r, backslash as \\.
void WriteCSettings(const CSettings* list, FILE* stream, int depth);
