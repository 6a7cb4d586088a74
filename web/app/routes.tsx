import type { ReactElement } from 'react';
import { lazyPage } from './newVersion/chunkLoad';
import { Navigate, createBrowserRouter, createHashRouter, type RouteObject } from 'react-router';
import { ErrorScreen } from './ErrorScreen';
import Index from '../home/Index';
import Layout from './layout/Layout';
import { pagePath } from './navigation/pagePath';
import ConfirmEmail from './public/ConfirmEmail';
import Landing from './public/Landing';
import OAuthCallback from './public/OAuthCallback';
import ResetPassword from './public/ResetPassword';
import { isDesktop } from '../foundation/platform';

// Entry pages are in the main script; every other page is its own script, loaded on first visit.
const Privacy = lazyPage(() => import('./public/Privacy'));
const Terms = lazyPage(() => import('./public/Terms'));
const ArtistManagement = lazyPage(() => import('../teams/artists/ArtistManagement'));
const MyAccessRequests = lazyPage(() => import('../teams/artists/MyAccessRequests'));
const UserManagement = lazyPage(() => import('../teams/users/UserManagement'));
const Invites = lazyPage(() => import('../teams/users/Invites'));
const JoinTeam = lazyPage(() => import('../teams/users/JoinTeam'));
const Profile = lazyPage(() => import('../teams/profile/Profile'));
const Messages = lazyPage(() => import('../teams/messages/Messages'));
const ContactAdmin = lazyPage(() => import('../teams/messages/ContactAdmin'));
const AdminMessages = lazyPage(() => import('../teams/messages/AdminMessages'));
const TourDashboard = lazyPage(() => import('../tours/dashboard/TourDashboard'));
const TourDetail = lazyPage(() => import('../tours/detail/TourDetail'));
const TourMap = lazyPage(() => import('../tours/map/TourMap'));
const TourUsers = lazyPage(() => import('../tours/users/TourUsers'));
const Tours = lazyPage(() => import('../tours/list/Tours'));
const ArtistTours = lazyPage(() => import('../tours/list/ArtistTours'));
const TourBin = lazyPage(() => import('../tours/bin/TourBin'));
const Tourvane = lazyPage(() => import('../daysheets/home/Tourvane'));
const TourvaneTour = lazyPage(() => import('../daysheets/page/TourvaneTour'));
const TourvaneToday = lazyPage(() => import('../daysheets/today/TourvaneToday'));
const TourBudget = lazyPage(() => import('../budget/page/TourBudget'));
const BudgetDataRecovery = lazyPage(() => import('../budget/recovery/BudgetDataRecovery'));
const PublicVenues = lazyPage(() => import('../venues/public/PublicVenues'));
const PublicVenueDetail = lazyPage(() => import('../venues/public/PublicVenueDetail'));
const PublicVenueSubmit = lazyPage(() => import('../venues/public/PublicVenueSubmit'));
const PublicVenueVerify = lazyPage(() => import('../venues/public/PublicVenueVerify'));
const AdminVenues = lazyPage(() => import('../venues/admin/AdminVenues'));
const Riders = lazyPage(() => import('../riders/Riders'));
const RiderDetail = lazyPage(() => import('../riders/RiderDetail'));
const Advance = lazyPage(() => import('../advancing/Advance'));
const AdvanceForm = lazyPage(() => import('../advancing/form/AdvanceForm'));
const RapidBudget = lazyPage(() => import('../scenarios/rapid/RapidBudget'));
const OnTheRoad = lazyPage(() => import('../road/list/OnTheRoad'));
const OnTheRoadDashboard = lazyPage(() => import('../road/dashboard/OnTheRoadDashboard'));
const SharedReceipts = lazyPage(() => import('../road/gallery/SharedReceipts'));
const MerchDashboard = lazyPage(() => import('../merch/dashboard/MerchDashboard'));
const MerchShow = lazyPage(() => import('../merch/show/MerchShow'));
// Stand-in host of the tour dialog until the tour lists open it.

const errorElement = <ErrorScreen />;

/** The pages drawn inside the frame, by name; each one's address is its `pagePath`. */
export const FRAME_PAGES = [
  'ArtistTours', 'ArtistManagement', 'Tours', 'TourDetail', 'TourBudget', 'TourDashboard', 'Tourvane', 'TourvaneTour',
  'TourMap', 'TourvaneToday', 'MerchDashboard', 'MerchShow', 'OnTheRoad', 'OnTheRoadDashboard', 'Messages',
  'AdminMessages', 'AdminVenues', 'Profile', 'UserManagement', 'TourUsers', 'Privacy', 'Terms', 'Invites', 'JoinTeam',
  'MyAccessRequests', 'ContactAdmin', 'TourBin', 'BudgetDataRecovery', 'SharedReceipts', 'RapidBudget', 'Riders',
  'RiderDetail', 'Advance',
] as const;

/** Every frame page's element. */
const builtFramePages: Record<(typeof FRAME_PAGES)[number], ReactElement> = {
  Privacy: <Privacy />,
  Terms: <Terms />,
  ArtistManagement: <ArtistManagement />,
  MyAccessRequests: <MyAccessRequests />,
  UserManagement: <UserManagement />,
  Invites: <Invites />,
  JoinTeam: <JoinTeam />,
  Profile: <Profile />,
  Messages: <Messages />,
  ContactAdmin: <ContactAdmin />,
  AdminMessages: <AdminMessages />,
  TourDashboard: <TourDashboard />,
  TourDetail: <TourDetail />,
  TourMap: <TourMap />,
  TourUsers: <TourUsers />,
  Tours: <Tours />,
  ArtistTours: <ArtistTours />,
  TourBin: <TourBin />,
  Tourvane: <Tourvane />,
  TourvaneTour: <TourvaneTour />,
  TourvaneToday: <TourvaneToday />,
  TourBudget: <TourBudget />,
  BudgetDataRecovery: <BudgetDataRecovery />,
  AdminVenues: <AdminVenues />,
  Riders: <Riders />,
  RiderDetail: <RiderDetail />,
  Advance: <Advance />,
  RapidBudget: <RapidBudget />,
  OnTheRoad: <OnTheRoad />,
  OnTheRoadDashboard: <OnTheRoadDashboard />,
  SharedReceipts: <SharedReceipts />,
  MerchDashboard: <MerchDashboard />,
  MerchShow: <MerchShow />,
};

/**
 * The route table. Public pages need no session; everything else is drawn inside the frame, whose pages
 * send a visitor without a session to Landing by their own rule. Any other address is replaced by "/".
 */
export function appRoutes(): RouteObject[] {
  return [
    { path: '/landing', element: <Landing />, errorElement },
    // Where the sign-up confirmation e-mail's link ends.
    { path: '/confirm', element: <ConfirmEmail />, errorElement },
    { path: '/oauth-callback', element: <OAuthCallback />, errorElement },
    { path: '/reset-password', element: <ResetPassword />, errorElement },
    // The public venue directory; its static addresses come before the record's.
    { path: '/venues', element: <PublicVenues />, errorElement },
    { path: '/venues/submit', element: <PublicVenueSubmit mode="new" />, errorElement },
    { path: '/venues/verify', element: <PublicVenueVerify />, errorElement },
    { path: '/venues/:id/suggest-edit', element: <PublicVenueSubmit mode="edit" />, errorElement },
    { path: '/venues/:id', element: <PublicVenueDetail />, errorElement },
    // A promoter's advance form, opened from the e-mailed link without an account.
    { path: '/advance-form', element: <AdvanceForm />, errorElement },
    {
      path: '/',
      element: <Layout />,
      errorElement,
      children: [
        { index: true, element: <Index /> },
        { path: 'index', element: <Index /> },
        ...FRAME_PAGES.map((page) => ({ path: pagePath(page).slice(1), element: builtFramePages[page] })),
        { path: 'organisations', element: <Navigate to="/artist-management" replace /> },
      ],
    },
    { path: '*', element: <Navigate to="/" replace /> },
  ];
}

/** Hash routes on the desktop (the shell serves one page), browser routes elsewhere. */
export function createAppRouter() {
  return isDesktop() ? createHashRouter(appRoutes()) : createBrowserRouter(appRoutes());
}

export type AppRouter = ReturnType<typeof createAppRouter>;
