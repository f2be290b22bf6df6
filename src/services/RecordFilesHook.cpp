/*
 * Adapts the middleware's static file calls to the IRecordFiles interface and installs the
 * adapter, so that the record's reads, writes and deletes pass through KVSdkMiddleware.
 */
#include "services/RecordFilesHook.h"

#include "core/RecordFiles.h"
#include "services/KVSdkMiddleware.h"

namespace KVSDK {

namespace {

class MiddlewareFiles : public IRecordFiles {
  public:
    void readFile(const std::string& file, std::function<void(const std::string&)> callback) override {
        KVSdkMiddleware::readFile(file, std::move(callback));
    }
    bool writeFile(const std::string& file, const std::string& data) override {
        return KVSdkMiddleware::writeFile(file, data);
    }
    bool deleteFile(const std::string& file) override { return KVSdkMiddleware::deleteFile(file); }
};

} // namespace

void installRecordFiles() {
    // RecordFiles takes ownership of the adapter, which holds no state of its own.
    RecordFiles::install(std::make_unique<MiddlewareFiles>());
}

} // namespace KVSDK
