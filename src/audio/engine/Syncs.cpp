// The public sync functions: the end sync (the end heard) and the decode-end sync (the last
// sample decoded). Threads: any; each takes the engine's table lock (see Engine.h).
#include "Engine.h"

namespace velmora::audio {

using namespace engine;

namespace {

Handle addSync(Handle channel, SyncProc proc, void* user, bool decodeEnd)
{
    std::lock_guard lock(Engine::instance().mutex());
    auto c = Engine::instance().channel(channel);
    if (!c) {
        return fail(Error::Handle, Handle(0));
    }
    if (!proc) {
        return fail(Error::Illegal, Handle(0));
    }
    auto sync = std::make_shared<SyncObject>();
    sync->channel = channel;
    sync->proc = proc;
    sync->user = user;
    sync->decodeEnd = decodeEnd;
    const Handle h = Engine::instance().table().add(sync);
    if (!h) {
        return fail(Error::Memory, Handle(0));
    }
    c->children.push_back(h);
    setError(Error::Ok);
    return h;
}

} // namespace

Handle setEndSync(Handle channel, SyncProc proc, void* user)
{
    return addSync(channel, proc, user, false);
}

Handle setDecodeEndSync(Handle channel, SyncProc proc, void* user)
{
    return addSync(channel, proc, user, true);
}

bool removeSync(Handle channel, Handle sync)
{
    std::lock_guard lock(Engine::instance().mutex());
    auto c = Engine::instance().channel(channel);
    auto s = Engine::instance().table().get<SyncObject>(sync, Kind::Sync);
    if (!c || !s || s->channel != channel) {
        return fail(Error::Handle, false);
    }
    std::erase(c->children, sync);
    Engine::instance().table().remove(sync);
    return ok();
}

} // namespace velmora::audio
