// An editor's list of lines that editors reorder by dragging a handle (or with the keyboard: Space on the
// handle, the arrow keys, Space again). Without `onReorder` the list is plain and nothing can be dragged.
import { DragDropContext, Draggable, Droppable, type DropResult } from '@hello-pangea/dnd';
import { GripVertical } from 'lucide-react';
import type { ReactNode } from 'react';
import { reorderedOrders, type OrderChange } from './lineOrder';

/** Writes the new orders through an editor's callbacks; nothing to write with for users who may not edit. */
export function orderWriter(callbacks: { onUpdate(id: string, data: { order: number }): Promise<void> } | undefined) {
  return callbacks ? (changes: OrderChange[]) => Promise.all(changes.map((change) => callbacks.onUpdate(change.id, { order: change.order }))) : undefined;
}

interface Props<L extends { id: string; order?: unknown }> {
  listId: string;
  lines: readonly L[];
  onReorder?: (changes: OrderChange[]) => Promise<unknown> | void;
  /** The orders after a row moved, for rows that stand for several lines (default: one line a row). */
  ordersAfterMove?: (from: number, to: number) => OrderChange[];
  children(line: L, handle: ReactNode): ReactNode;
}

export function SortableLines<L extends { id: string; order?: unknown }>({ listId, lines, onReorder, ordersAfterMove, children }: Props<L>) {
  if (!onReorder) return <div className="space-y-2">{lines.map((line) => <div key={line.id}>{children(line, null)}</div>)}</div>;
  const dropped = (result: DropResult) => {
    if (!result.destination) return;
    const changes = (ordersAfterMove ?? ((from: number, to: number) => reorderedOrders(lines, from, to)))(result.source.index, result.destination.index);
    if (changes.length > 0) void onReorder(changes);
  };
  return (
    <DragDropContext onDragEnd={dropped}>
      <Droppable droppableId={listId}>
        {(drop) => (
          <div ref={drop.innerRef} {...drop.droppableProps} className="space-y-2">
            {lines.map((line, index) => (
              <Draggable key={line.id} draggableId={line.id} index={index}>
                {(drag) => (
                  <div ref={drag.innerRef} {...drag.draggableProps}>
                    {children(
                      line,
                      <span {...drag.dragHandleProps} className="mt-0.5 cursor-grab text-muted-foreground" title="Drag to reorder" aria-label="Drag to reorder">
                        <GripVertical className="h-4 w-4" />
                      </span>,
                    )}
                  </div>
                )}
              </Draggable>
            ))}
            {drop.placeholder}
          </div>
        )}
      </Droppable>
    </DragDropContext>
  );
}
