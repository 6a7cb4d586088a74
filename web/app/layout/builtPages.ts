// The pages the route table holds today. The frame shows an entry for a page that is not built yet as
// an unavailable item rather than a link that would land on the home page; a test keeps this list and
// the route table in step.
export const BUILT_PAGES = new Set<string>([
  'Index',
  'Privacy',
  'Terms',
  'ArtistManagement',
  'MyAccessRequests',
  'UserManagement',
  'Invites',
  'JoinTeam',
  'Profile',
  'Messages',
  'ContactAdmin',
  'AdminMessages',
  'TourDashboard',
  'TourDetail',
  'TourMap',
  'TourUsers',
  'Tours',
  'ArtistTours',
  'TourBin',
  'Tourvane',
  'TourvaneTour',
  'TourvaneToday',
  'TourBudget',
  'BudgetDataRecovery',
  'AdminVenues',
  'Riders',
  'RiderDetail',
  'Advance',
  'RapidBudget',
  'OnTheRoad',
  'OnTheRoadDashboard',
  'SharedReceipts',
  'MerchDashboard',
  'MerchShow',
]);

export function isPageBuilt(pageName: string): boolean {
  return BUILT_PAGES.has(pageName);
}
