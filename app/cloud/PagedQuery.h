// Reads every record a query finds. A server query is read page by page, 500 records a request,
// in the order of the records' identifiers: each page asks for the identifiers after the last one
// of the page before (never a growing skip), so no record is read twice or left out however many
// there are, and the reading goes on until a page comes back short. A record of a page that the
// client cannot read is left out and named in a "FAILURE - " line of the cloud log; the page's
// other records are read. A query of the local
// datastore is read at once. An error ends the reading: the block gets the records read so far
// with the error, so that a caller can tell a partial result from a whole one. A caller may also
// take each page as it comes: the page block runs once the request of the next page is on its way,
// so that the caller's work on one page overlaps the server's on the next.
#pragma once

#include <Query.h>

#include <memory>
#include <vector>

namespace app {

class PagedQuery {
public:
    static constexpr int kPageLimit = 500;
    using PageBlock = std::function<void(const std::vector<cloud::Object::Ptr>& page)>;

    static void findPagedObjectsInBackgroundWithBlock(const std::shared_ptr<cloud::Query>& query,
                                                      cloud::Object::ObjectsBlock block, PageBlock pageBlock = nullptr);

private:
    static void readPagesAfter(const std::shared_ptr<cloud::Query>& query, std::string lastId,
                               std::shared_ptr<std::vector<cloud::Object::Ptr>> list, cloud::Object::ObjectsBlock block,
                               PageBlock pageBlock);
};

}  // namespace app
