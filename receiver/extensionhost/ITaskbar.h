#pragma once

// The application's taskbar or Dock entry as an extension sees it. This host offers none:
// IUserInterface answers an empty pointer.
class ITaskbar {
public:
    virtual ~ITaskbar() = default;
};
