#pragma once

// Undo and redo. Every edit is an UndoCommand that records, when pushed, what it needs
// to swap the state back; undo and redo both perform that swap, so by default redo is
// undo again. A command that no longer applies answers false and is dropped.
//
// UndoStack keeps the done and the undone commands (at most 100 done ones) and can
// take several commands as one entry (pushGroup), which undoes them last to first.
// Everything here runs on the GUI thread.

#include "utilities/growarray.h"

class UndoCommand
{
public:
    // Records the state needed for the swap; false: the command is useless.
    virtual bool capture() = 0;
    // Swaps the recorded state with the current one; false: the command no longer
    // applies and is deleted.
    virtual bool undo() = 0;
    virtual bool redo() { return undo(); }
    virtual ~UndoCommand() = default;
};

// Several commands as one entry: undone from the last to the first, redone from the
// first to the last.
class URcombinedCommands : public UndoCommand
{
public:
    GrowArray<UndoCommand*> fCommands; // owned, in push order

    URcombinedCommands() = default;
    ~URcombinedCommands() override;
    URcombinedCommands(const URcombinedCommands&) = delete;
    URcombinedCommands& operator=(const URcombinedCommands&) = delete;

    bool capture() override; // captures every member in order
    bool undo() override;
    bool redo() override;
};

class UndoStack
{
public:
    static constexpr int kMaxUndoEntries = 100;

    GrowArray<UndoCommand*> fUndo; // done commands, oldest first; owned
    GrowArray<UndoCommand*> fRedo; // undone commands, oldest first; owned
    URcombinedCommands* fOpenGroup = nullptr; // the group being filled
    int fGroupDepth = 0;
    unsigned long fChanges = 0;

    UndoStack() = default;
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Takes ownership. Outside a group a push empties the redo list, and a command
    // whose capture fails is deleted at once.
    void push(UndoCommand* command);
    // Pushes the commands, in order, as one entry (the list is consumed, the stack owns
    // the commands). A list pushed while another group is open joins that group.
    void pushGroup(GrowArray<UndoCommand*> commands);
    void undo();
    void redo();
    void clearRedo();

    bool canUndo() const { return fUndo.count > 0; }
    bool canRedo() const { return fRedo.count > 0; }

    // Grows with every edit pushed, undone or redone (and every change noted without an
    // entry): equal counts at two moments mean nothing was edited in between.
    unsigned long changeCount() const { return fChanges; }
    void noteChange() { ++fChanges; }

private:
    void append(UndoCommand* command);
};
