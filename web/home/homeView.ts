// The home page's two views, kept on the device under "home_view".
export const HOME_VIEW_KEY = 'home_view';

export type HomeView = 'artists' | 'calendar';

export function storedHomeView(): HomeView {
  try {
    return localStorage.getItem(HOME_VIEW_KEY) === 'calendar' ? 'calendar' : 'artists';
  } catch {
    return 'artists';
  }
}

export function storeHomeView(view: HomeView): void {
  try {
    localStorage.setItem(HOME_VIEW_KEY, view);
  } catch {
    // The choice still holds while the page is open.
  }
}
