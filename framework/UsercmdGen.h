// User-command generation: one command of a client's input per 16 ms tic.
#ifndef VX_FRAMEWORK_USERCMDGEN_H
#define VX_FRAMEWORK_USERCMDGEN_H

class vxUsercmdGen {
public:
    virtual ~vxUsercmdGen() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // Releases every held button and key.
    virtual void Clear() = 0;
    // Makes and buffers the command of the next tic; runs on the timer thread.
    virtual void UsercmdInterrupt() = 0;
    // 1 when the button action is held, 0 when not, -1 outside the actions.
    virtual int ButtonState(int action) = 0;
    // The key's down flag, -1 outside the keys.
    virtual int KeyState(int key) = 0;
};

extern vxUsercmdGen* usercmdGen;

#endif
