// Deleting a tour from the road list: the one tour delete (tours/rules/tourOperations), which takes the tour's
// expenses and cash entries along with everything else of it, after this confirmation.

export const DELETE_ROAD_TOUR_CONFIRMATION = {
  title: 'Delete Tour',
  message: 'Are you sure you want to delete this tour and all its expenses? This cannot be undone.',
  confirmText: 'Delete',
  cancelText: 'Cancel',
  destructive: true,
} as const;
