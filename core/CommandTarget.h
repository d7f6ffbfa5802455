#pragma once
// Command routing: a command id goes to the active pane, then its child frame, then the main
// frame; the first target that handles it wins. Enable states are asked the same way when a
// menu opens and on a short idle timer.

struct CommandState
{
    bool enabled = true;
    bool checked = false;
    bool handled = false; // set by the target that answers
};

class CommandTarget
{
public:
    virtual ~CommandTarget() = default;

    // Returns true when this target handled the command.
    virtual bool onCommand(int id) = 0;

    // Fills state and sets state.handled when this target answers for the command.
    virtual void updateCommand(int id, CommandState &state) { (void)id, (void)state; }
};
