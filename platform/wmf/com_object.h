// The reference counting every object of the layer shares: an object starts
// with one reference, its creator's, and deletes itself when Release takes
// the last one. Counts are plain integers: the library starts no threads.
#pragma once

#include "objbase.h"

template <class... Interfaces>
class com_object : public Interfaces... {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG references() const { return references_; }

protected:
    com_object() = default;
    virtual ~com_object() = default;
    com_object(const com_object&) = delete;
    com_object& operator=(const com_object&) = delete;

    // Hands out `self` as the interface asked for, with a reference of its own.
    template <class Interface>
    HRESULT handOut(Interface* self, void** object)
    {
        *object = self;
        AddRef();
        return S_OK;
    }

private:
    ULONG references_ = 1;
};
