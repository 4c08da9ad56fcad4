/*
 * Moves commands between two lists that own them: push and redo add to fUndo, undo adds to fRedo,
 * and a command that fails is deleted instead. Groups collect in fOpenGroup until the outermost
 * pushGroup ends.
 */
#include "undostack.h"

URcombinedCommands::~URcombinedCommands()
{
    for (UndoCommand* command : fCommands)
        delete command;
}

bool URcombinedCommands::capture()
{
    for (UndoCommand* command : fCommands)
        command->capture();
    return true;
}

bool URcombinedCommands::undo()
{
    // Members may touch the same pixels, so the latest is taken back first. Their results are
    // ignored, and the group stays whole.
    for (int i = fCommands.count - 1; i >= 0; --i)
        fCommands[i]->undo();
    return true;
}

bool URcombinedCommands::redo()
{
    for (UndoCommand* command : fCommands)
        command->redo();
    return true;
}

UndoStack::~UndoStack()
{
    for (UndoCommand* command : fUndo)
        delete command;
    for (UndoCommand* command : fRedo)
        delete command;
    delete fOpenGroup;
}

void UndoStack::append(UndoCommand* command)
{
    // With 100 entries held, the 101st deletes the oldest.
    if (fUndo.count >= kMaxUndoEntries) {
        delete fUndo[0];
        fUndo.removeAt(0);
    }
    fUndo.append(command);
}

void UndoStack::push(UndoCommand* command)
{
    if (!command)
        return;
    // Counted before capture, so a command dropped for a failed capture counts too.
    ++fChanges;
    if (fGroupDepth > 0 && fOpenGroup) {
        // Inside a group the command stays whatever its capture says: the group is
        // one entry and undoes what its members recorded.
        fOpenGroup->fCommands.append(command);
        command->capture();
        return;
    }
    // The redo list is emptied even if the capture then fails.
    clearRedo();
    if (command->capture())
        append(command);
    else
        delete command;
}

void UndoStack::pushGroup(GrowArray<UndoCommand*> commands)
{
    ++fGroupDepth;
    if (!fOpenGroup)
        fOpenGroup = new URcombinedCommands();
    for (UndoCommand* command : commands)
        push(command);
    fGroupDepth = fGroupDepth > 0 ? fGroupDepth - 1 : 0;
    if (fGroupDepth == 0 && fOpenGroup) {
        URcombinedCommands* group = fOpenGroup;
        // Cleared first, so the group has one owner once it is appended.
        fOpenGroup = nullptr;
        clearRedo();
        append(group);
    }
}

void UndoStack::undo()
{
    if (fUndo.count == 0)
        return;
    UndoCommand* command = fUndo.last();
    // Taken off the list before it runs, so a failed command can simply be deleted.
    fUndo.removeAt(fUndo.count - 1);
    ++fChanges;
    if (command->undo())
        fRedo.append(command);
    else
        delete command;
}

void UndoStack::redo()
{
    if (fRedo.count == 0)
        return;
    UndoCommand* command = fRedo.last();
    fRedo.removeAt(fRedo.count - 1);
    ++fChanges;
    if (command->redo())
        append(command);
    else
        delete command;
}

void UndoStack::clearRedo()
{
    for (UndoCommand* command : fRedo)
        delete command;
    fRedo.clear();
}
