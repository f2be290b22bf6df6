// The core library on its own, without the game above it: an engine on a fresh data folder, the
// save record flushed by its 3 s timer into the record's own folder, read back by a second engine.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/FileRecord.h"
#include "core/RecordFiles.h"
#include "platform/core/Engine.h"
#include "platform/sys/FileSys.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "core_alone: %s\n", what);
    return 1;
}

} // namespace

int main() {
    char pattern[] = "/tmp/nw_core_alone_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return fail("no temporary folder");
    plat::EngineConfig config;
    config.headless = true;
    config.noAudio = true;
    config.dataDir = dir;
    int rc = 0;
    {
        plat::Engine engine(config);
        FileRecord::init(nullptr);
        FileRecord::setData("sound", "1");
        for (int i = 0; i < 200; ++i)
            engine.frame(1.0 / 60.0);
        if (FileRecord::bNeedFlush) rc = fail("the record was not flushed");
    }
    if (rc == 0) {
        plat::Engine engine(config);
        FileRecord::init(nullptr);
        if (FileRecord::isNewRecord || FileRecord::getData("sound") != "1")
            rc = fail("the record was not read back");
        auto onDisk =
            plat::FileSys::readAllText(engine.files().dataDir() / RecordFiles::kFolder / "record_game583");
        if (!onDisk || onDisk->find("\"sound\":\"1\"") == std::string::npos)
            rc = fail("no record in the data folder");
    }
    plat::FileSys::removeAll(dir);
    return rc;
}
