import { Outlet } from 'react-router';

/**
 * The frame of every signed-in route. For now it only hosts the page; the header, navigation and the
 * banners arrive with the frame's own work.
 */
export default function Layout() {
  return (
    <div className="min-h-screen bg-background text-foreground">
      <Outlet />
    </div>
  );
}
