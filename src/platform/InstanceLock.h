#pragma once

// The one-copy-per-folder lock, let go of just before the process ends.
class InstanceLock
{
public:
    virtual void release() = 0;

protected:
    ~InstanceLock() = default;
};
