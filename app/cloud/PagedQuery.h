// Reads every record a query finds, page by page: 500 records a request, at most 51 requests
// (25 500 records); a page with fewer records than the limit, or an error, ends it.
#pragma once

#include <Query.h>

#include <memory>
#include <vector>

namespace app {

class PagedQuery {
public:
    static constexpr int kPageLimit = 500;
    static constexpr int kMaxPages = 50;

    static void findPagedObjectsInBackgroundWithBlock(const std::shared_ptr<cloud::Query>& query,
                                                      cloud::Object::ObjectsBlock block);
    static void mergeObjectsInBackgroundAtIndex_toArray_withBlock(const std::shared_ptr<cloud::Query>& query, int skip,
                                                                  std::shared_ptr<std::vector<cloud::Object::Ptr>> list,
                                                                  cloud::Object::ObjectsBlock block);
};

}  // namespace app
