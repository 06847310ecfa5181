// How deep a laid-out rich-text document nests tables and lists: what the page sanitiser bounds.
#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace nestingtest {

// The deepest nesting of tables in a frame and the frames in it.
inline int TableNesting(QTextFrame* frame)
{
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableNesting(child));
    return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

// The deepest nesting of lists in a document.
inline int ListNesting(const QTextDocument& document)
{
    int deepest = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        if (b.textList()) deepest = std::max(deepest, b.textList()->format().indent());
    return deepest;
}

}  // namespace nestingtest
