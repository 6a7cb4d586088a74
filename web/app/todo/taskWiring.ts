import { appClient } from '../wiring/appClient';
import type { TaskStore } from './taskStore';
import type { ShowDay, Task, TaskTemplateItem, TourOption } from './taskTypes';

const { entities } = appClient;

export const taskStore: TaskStore = {
  listTasks: async (userId) => (await entities.Task.list({ order: 'due_date:asc', filter: { created_by: userId } })) as unknown as Task[],
  createTask: (draft) => entities.Task.create(draft as never),
  updateTask: (id, changes) => entities.Task.update(id, changes as never),
  deleteTask: (id) => entities.Task.delete(id),
  listArtists: async () => (await entities.Artist.list()) as unknown as Array<{ id: string; owner_email?: unknown }>,
  artistMembershipsOf: (userId) => entities.ArtistMember.filter({ user_id: userId }),
  tourMembershipsOf: (userId) => entities.TourMember.filter({ user_id: userId }),
  listTours: async () => (await entities.Tour.list()) as unknown as TourOption[],
  activeTemplates: async (artistId) => (await entities.TaskTemplate.filter({ artist_id: artistId, is_active: true })) as unknown as Array<{ id: string; name?: string | null }>,
  templateItems: async (templateId) => (await entities.TaskTemplateItem.filter({ template_id: templateId })) as unknown as TaskTemplateItem[],
  showDays: async (tourId) => (await entities.TourvaneTourDate.filter({ tour_id: tourId, day_type: 'show_day' })) as unknown as ShowDay[],
  tourTasks: async (tourId, userId) => (await entities.Task.filter({ tour_id: tourId, created_by: userId })) as unknown as Task[],
};
