// The reads and writes of the to-do panel, all through the entity interface (offline first). The real
// store is loaded on demand; tests provide theirs through the context.
import { createContext, useContext, useEffect, useState } from 'react';
import type { ShowDay, Task, TaskDraft, TaskTemplateItem, TourOption } from './taskTypes';

export interface TaskTemplateOption {
  id: string;
  name?: string | null;
}

export interface TaskStore {
  /** The user's own to-dos, due date ascending. */
  listTasks(userId: string): Promise<Task[]>;
  createTask(draft: TaskDraft): Promise<unknown>;
  updateTask(id: string, changes: Partial<Task>): Promise<unknown>;
  deleteTask(id: string): Promise<void>;
  listArtists(): Promise<Array<{ id: string; owner_email?: unknown }>>;
  artistMembershipsOf(userId: string): Promise<Array<{ artist_id?: unknown }>>;
  tourMembershipsOf(userId: string): Promise<Array<{ tour_id?: unknown }>>;
  listTours(): Promise<TourOption[]>;
  activeTemplates(artistId: string): Promise<TaskTemplateOption[]>;
  templateItems(templateId: string): Promise<TaskTemplateItem[]>;
  showDays(tourId: string): Promise<ShowDay[]>;
  /** The user's own to-dos of a tour. */
  tourTasks(tourId: string, userId: string): Promise<Task[]>;
}

export const TaskStoreContext = createContext<TaskStore | null>(null);

let realStore: Promise<TaskStore> | null = null;

export function useTaskStore(): TaskStore | null {
  const provided = useContext(TaskStoreContext);
  const [loaded, setLoaded] = useState<TaskStore | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    realStore ??= import('./taskWiring').then((module) => module.taskStore);
    void realStore.then((store) => {
      if (active) setLoaded(store);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
