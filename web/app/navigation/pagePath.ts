// Page names are CamelCase ("TourDashboard"); their addresses are the kebab-case form ("/tour-dashboard").
// Every in-app link and navigation builds its path here so the two never drift apart.

export function pagePath(pageName: string): string {
  if (!pageName || pageName === 'Index' || pageName === 'index') return '/';
  const kebab = pageName
    .replace(/([a-z0-9])([A-Z])/g, '$1-$2')
    .replace(/\s+/g, '-')
    .toLowerCase();
  return '/' + kebab;
}
