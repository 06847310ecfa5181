// Writes the seeds of the cloud-replies fuzz target into a folder: the replies the object server
// gives the client (a saved record, a query page with included pointers and access lists, a count,
// a batch, a signed-in user, a cloud function's result, errors), their dates made by the client's
// own date writer, each behind the byte that picks the status. Usage: cloud-seeds <folder>.
#include <CloudDate.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

bool Write(const std::string& folder, const std::string& name, bool failed, const nlohmann::json& reply)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const std::string text = reply.dump();
    const bool ok =
        std::fputc(failed ? 0x80 : 0x00, f) != EOF && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const double t = 1797297235.791;  // 2026-12-15T01:13:55.791Z
    const nlohmann::json site = {{"objectId", "Xy7Pq2Rs9T"},
                                 {"createdAt", cloud::formatDate(t)},
                                 {"updatedAt", cloud::formatDate(t + 60)},
                                 {"name", "Backyard"},
                                 {"latitude", 52.5},
                                 {"longitude", 13.4},
                                 {"user", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "u1"}}},
                                 {"observedAt", cloud::dateJSON(t - 3600)},
                                 {"ACL", {{"u1", {{"read", true}, {"write", true}}}, {"*", {{"read", false}}}}}};
    nlohmann::json included = site;
    included["session"] = {{"__type", "Object"},
                           {"className", "Session"},
                           {"objectId", "s1"},
                           {"createdAt", cloud::formatDate(t)},
                           {"targets", {"M31", "M42"}}};
    bool ok = true;
    ok &= Write(folder, "saved.json", false, {{"objectId", "Xy7Pq2Rs9T"}, {"createdAt", cloud::formatDate(t)}});
    ok &= Write(folder, "query.json", false, {{"results", {site, included}}});
    ok &= Write(folder, "count.json", false, {{"results", nlohmann::json::array()}, {"count", 12}});
    ok &= Write(folder, "batch.json", false,
                {{{"success", {{"objectId", "a1"}, {"createdAt", cloud::formatDate(t)}}}},
                 {{"error", {{"code", 101}, {"error", "Object not found."}}}},
                 {{"success", {{"updatedAt", cloud::formatDate(t + 1)}}}}});
    ok &= Write(folder, "login.json", false,
                {{"objectId", "u1"},
                 {"username", "observer"},
                 {"sessionToken", "r:0123456789abcdef"},
                 {"createdAt", cloud::formatDate(t)},
                 {"authData", {{"anonymous", {{"id", "a-b-c"}}}}}});
    ok &= Write(folder, "function.json", false, {{"result", {{"status", "ok"}, {"version", 3}}}});
    ok &= Write(folder, "error.json", true, {{"code", 209}, {"error", "Invalid session token"}});
    ok &= Write(folder, "internal.json", true, {{"code", 1}, {"error", "Internal server error."}});
    return ok ? 0 : 1;
}
