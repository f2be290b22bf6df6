/*
 * Gives the game its file access in the record folder and its message channel to the Java SDK. The
 * file calls go through gamePath, which checks the name and needs a running engine. Init creates a
 * lasting scene object whose component attaches the Java class in onCreated and names itself as
 * receiver; after that sendToSdk carries text out and android2ostrel hands incoming text to the
 * one stored callback. This state is static, so reset clears it for the next Init.
 */
#include "services/AndroidBridge.h"

#include "platform/core/Engine.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"
#include "services/SdkStandin.h"

namespace KVSDK::Reflecter {

using plat::FileSys;
using plat::Log;

namespace {

// The comma expression registers the hook during static initialization and yields true; the
// variable exists only to make that happen.
[[maybe_unused]] const bool kResetHooked =
    (plat::Engine::addResetHook([] { KVAndroidBridge::reset(); }), true);

// Game files are plain names inside ".rd/"; anything else is logged and refused.
bool checkName(const std::string& file, const char* op) {
    if (KVSdkMiddleware::isPlainFileName(file)) return true;
    Log::error("AndroidBridge.{}: refused file name \"{}\"", op, file);
    return false;
}

// The game-file path of a checked name; nullopt (logged) for a name that would leave ".rd/".
std::optional<FileSys::Path> gamePath(const std::string& file, const char* op) {
    if (!checkName(file, op)) return std::nullopt;
    plat::Engine* e = plat::Engine::current();
    if (!e) {
        Log::error("AndroidBridge.{}: no engine for {}", op, file);
        return std::nullopt;
    }
    return e->files().dataDir() / AndroidBridge::kRecordFolder / FileSys::fromUtf8(file);
}

// Temporary files of atomic writes that a killed process left beside `file`.
void sweepLeftovers(const FileSys::Path& path) {
    // For "a.txt" the prefix is ".a.txt.tmp", so ".a.txt.tmp1" is removed and "a.txt" itself is
    // not matched.
    const std::string prefix = "." + FileSys::toUtf8(path.filename()) + ".tmp";
    for (const std::string& name : FileSys::list(path.parent_path()))
        if (name.rfind(prefix, 0) == 0) FileSys::remove(path.parent_path() / FileSys::fromUtf8(name));
}

} // namespace

std::string AndroidBridge::record_path() {
    plat::Engine* e = plat::Engine::current();
    if (!e) return std::string("/") + kRecordFolder + "/";
    return FileSys::toUtf8(e->files().dataDir()) + "/" + kRecordFolder + "/";
}

std::string AndroidBridge::getCacheGameFile(const std::string& key) {
    // A refused name gives an empty string. An accepted one gives a path whether or not the file
    // exists.
    if (!checkName(key, "getCacheGameFile")) return std::string();
    return record_path() + key;
}

void AndroidBridge::initSDK(BoolCallback callback, TextCallback resCallback) {
    KVAndroidBridge::Init(std::move(resCallback));
    if (callback) callback(true);
}

// The callback is not used: answers from Java arrive through the response callback given to
// initSDK.
void AndroidBridge::request(const std::string& cmd, TextCallback /*callback*/) {
    KVAndroidBridge::sendToSdk(cmd);
}

// The callback runs before this returns, and gets empty text for a refused name, a missing engine,
// and a missing or unreadable file alike.
void AndroidBridge::readFile(const std::string& file, TextCallback callback) {
    std::string text;
    if (auto path = gamePath(file, "readFile")) {
        if (FileSys::fileExists(*path)) {
            if (auto t = FileSys::readAllText(*path))
                text = std::move(*t);
            else
                Log::warn("AndroidBridge.readFile: cannot read {}", FileSys::toUtf8(*path));
        }
        // Done even when the file is missing, since a first write that was cut short can leave
        // only its temporary file.
        sweepLeftovers(*path);
    }
    if (callback) callback(text);
}

bool AndroidBridge::writeFile(const std::string& file, const std::string& data) {
    auto path = gamePath(file, "writeFile");
    if (!path) return false;
    if (!FileSys::writeAllText(*path, data)) {
        Log::warn("AndroidBridge.writeFile: cannot write {}", FileSys::toUtf8(*path));
        return false;
    }
    return true;
}

bool AndroidBridge::deleteFile(const std::string& file) {
    auto path = gamePath(file, "deleteFile");
    if (!path) return false;
    // A file that is already absent counts as deleted, so repeating the call still returns true.
    if (!FileSys::exists(*path)) return true;
    if (FileSys::directoryExists(*path)) {
        Log::warn("AndroidBridge.deleteFile: {} is a folder", FileSys::toUtf8(*path));
        return false;
    }
    return FileSys::remove(*path);
}

void KVAndroidBridge::Init(TextCallback resCallback) {
    if (bInited) return;
    plat::Engine* e = plat::Engine::current();
    if (!e) {
        Log::error("KVAndroidBridge.Init: no engine");
        return;
    }
    // Set only once an engine is found, so a call made too early can be repeated. After that,
    // later calls return at once and the first callback stays in place.
    bInited = true;
    responeCallback = std::move(resCallback);
    plat::World& w = e->world();
    plat::SceneObject* obj = w.createObject(kObjectName);
    // Java addresses its messages to this object by name, so it has to outlive scene changes.
    w.dontDestroyOnLoad(obj);
    obj->addComponent<KVAndroidBridge>();
}

void KVAndroidBridge::sendToSdk(const std::string& jsonStr) {
    plat::JavaChannel* ch = plat::JavaChannel::current();
    // Without an attached Java class or a channel the message is dropped silently; nothing is
    // queued.
    if (!kvOstrelBridge || !ch) return;
    ch->callStatic(kvOstrelBridge, "receiveFromOstrel", {jsonStr});
}

void KVAndroidBridge::android2ostrel(const std::string& jsonStr) {
    if (responeCallback) responeCallback(jsonStr);
}

void KVAndroidBridge::onCreated() {
    Inst = this;
    // Registered before setReceiver tells Java where to send, so a message that comes straight
    // back finds its handler.
    registerMessage(kMethod, [this](const std::string& text) { android2ostrel(text); });
    if (kvOstrelBridge) {
        Log::error("KVAndroidBridge duplicate create kvOstrelBridge.");
        kvOstrelBridge.reset();
    }
    // The desktop build has no Java side: its channel and the stand-in behind it come up here.
    SdkStandin::hostDesktop(plat::Engine::get());
    // Looked up only after hostDesktop, because on desktop the channel does not exist before it. A
    // null channel leaves kvOstrelBridge empty, so the check below also covers the later use of
    // ch.
    plat::JavaChannel* ch = plat::JavaChannel::current();
    if (ch) kvOstrelBridge = ch->attach(kJavaClass);
    if (!kvOstrelBridge) {
        Log::warn("KVAndroidBridge: no Java class {}", kJavaClass);
        return;
    }
    ch->callStatic(kvOstrelBridge, "setReceiver", {kObjectName, kMethod});
    Log::info("KVAndroidBridge android inited.");
}

void KVAndroidBridge::onDestroyed() {
    // The check keeps a late destruction of an old component from clearing the pointer to a newer
    // one.
    if (Inst == this) Inst = nullptr;
}

void KVAndroidBridge::reset() {
    // Without this, Init would return early on the next engine and no bridge object would be
    // created there.
    bInited = false;
    Inst = nullptr;
    responeCallback = nullptr;
    kvOstrelBridge.reset();
}

} // namespace KVSDK::Reflecter
