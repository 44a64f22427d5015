#pragma once
// The library's objects behind 32-bit handles: the low 16 bits index a slot, the high 16 bits
// carry the slot's generation (1..65535), bumped at every release, so a stale handle never
// reaches the slot's next object and no live handle is 0.
//
// Threads: not synchronised; the engine holds its table lock around every call.

#include "audio/AudioLibrary.h"

#include <memory>
#include <vector>

namespace velmora::audio::engine {

enum class Kind : uint8_t
{
    Stream,
    Music,
    Font,
    Dsp,
    Fx,
    Sync,
};

struct Object
{
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

class HandleTable
{
public:
    // 0 when the table is full.
    Handle add(std::shared_ptr<Object> object)
    {
        size_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= 0xFFFF) {
                return 0;
            }
            index = slots_.size();
            slots_.push_back({});
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return Handle(slot.generation) << 16 | Handle(index);
    }

    Object* find(Handle handle) const
    {
        const size_t index = handle & 0xFFFF;
        if (handle == 0 || index >= slots_.size()) {
            return nullptr;
        }
        const Slot& slot = slots_[index];
        if (slot.generation != (handle >> 16) || !slot.object) {
            return nullptr;
        }
        return slot.object.get();
    }

    template <typename T> std::shared_ptr<T> get(Handle handle, Kind kind) const
    {
        Object* o = find(handle);
        if (!o || o->kind != kind) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(slots_[handle & 0xFFFF].object);
    }

    std::shared_ptr<Object> remove(Handle handle)
    {
        if (!find(handle)) {
            return nullptr;
        }
        const size_t index = handle & 0xFFFF;
        Slot& slot = slots_[index];
        std::shared_ptr<Object> object = std::move(slot.object);
        slot.generation = slot.generation == 0xFFFF ? 1 : slot.generation + 1;
        free_.push_back(index);
        return object;
    }

    // Every live handle, for a full release.
    std::vector<Handle> handles() const
    {
        std::vector<Handle> all;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].object) {
                all.push_back(Handle(slots_[i].generation) << 16 | Handle(i));
            }
        }
        return all;
    }

private:
    struct Slot
    {
        uint16_t generation = 1;
        std::shared_ptr<Object> object;
    };
    std::vector<Slot> slots_;
    std::vector<size_t> free_;
};

} // namespace velmora::audio::engine
